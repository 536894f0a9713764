#!/usr/bin/env python3
"""Opens the sync movie in the running player and measures, on one wall clock,
when each beep reaches the sound server's null sink and when each frame
reaches the screen. Needs DISPLAY (a 1024x768 screen with openbox, where the
player's window opens centred), a PulseAudio server with a null sink, xdotool
and ImageMagick. Usage: measure-sync.py MOVIE.swf SECONDS WORKDIR"""
import array
import os
import statistics
import subprocess
import sys
import threading
import time

RATE = 44100
FPS = 12
movie, seconds, work = sys.argv[1], float(sys.argv[2]), sys.argv[3]
os.makedirs(work, exist_ok=True)

# Sound: parec's raw stream, each read stamped with the wall clock.
rec = subprocess.Popen(['parec', '-d', 'null.monitor', '--raw', '--format=s16le', f'--rate={RATE}',
                        '--channels=1', '--latency-msec=10'], stdout=subprocess.PIPE)
samples = array.array('h')
stamps = []  # (wall time at the end of a read, samples read so far)
stop = False


def reader():
    while not stop:
        chunk = rec.stdout.read(882)  # 10 ms
        if not chunk:
            break
        samples.frombytes(chunk[:len(chunk) // 2 * 2])
        stamps.append((time.time(), len(samples)))


t = threading.Thread(target=reader)
t.start()
time.sleep(0.5)

# Open the movie through the dialog, as a user would.
subprocess.run(['xdotool', 'mousemove', '293', '569', 'click', '1'])
time.sleep(1.5)
subprocess.run(['xdotool', 'type', '--delay', '10', movie])
subprocess.run(['xdotool', 'key', 'Return'])

shots = []
end = time.time() + seconds
i = 0
while time.time() < end:
    path = f'{work}/shot{i:04d}.png'
    before = time.time()
    subprocess.run(['import', '-window', 'root', '-crop', '488x320+268+212', path])
    after = time.time()
    shots.append(((before + after) / 2, path))
    i += 1
stop = True
rec.terminate()
t.join()

# Map sample index to wall time: the earliest a sample can have been heard is
# its read time minus the samples read after it in the same chunk.
offsets = [wall - n / RATE for wall, n in stamps]
sound_start = min(offsets)


def wall_of_sample(n):
    return sound_start + n / RATE


# Beep onsets: first sample over a threshold after at least 0.3 s of quiet.
onsets = []
quiet = 0
for n, v in enumerate(samples):
    if abs(v) > 1000:
        if quiet > 0.3 * RATE:
            onsets.append(wall_of_sample(n))
        quiet = 0
    else:
        quiet += 1

# Frames: the red bar's length gives the frame number (1..120 of 120 steps).
frames = []
for wall, path in shots:
    row = subprocess.run(['convert', path, '+repage', '-crop', '488x1+0+10', 'txt:-'], capture_output=True, text=True).stdout
    red = [line for line in row.splitlines()[1:] if '#FF0000' in line or '#FE0000' in line]
    xs = [int(line.split(',')[0]) for line in red]
    if not xs:
        continue
    width = max(xs) - min(xs) + 1
    frames.append((wall, width, min(xs)))

# The full stage width in pixels is the bar's width at its longest.
# The stage is centred in the 488-pixel panel; the bar starts at its left edge.
full = 488 - 2 * statistics.median(x for _, _, x in frames)
points = [(wall, round(w / full * 120) - 1) for wall, w, _ in frames]
# The movie loops after its last frame: keep the first pass.
first = []
for wall, f in points:
    if first and f < first[-1][1]:
        break
    first.append((wall, f))
starts = [wall - f / FPS for wall, f in first]
t0 = statistics.median(starts)
mean_t = statistics.mean(w for w, _ in first)
mean_f = statistics.mean(f for _, f in first)
slope = sum((w - mean_t) * (f - mean_f) for w, f in first) / sum((w - mean_t) ** 2 for w, _ in first)

print(f'screenshots: {len(first)} in the first pass, frames {first[0][1]}..{first[-1][1]}, '
      f'{slope:.2f} frames per second')
print(f'picture: (time - frame/12) spread {min(starts) - t0:+.3f} .. {max(starts) - t0:+.3f} s '
      '(each screenshot takes about 0.1 s)')
spacing = [b - a for a, b in zip(onsets, onsets[1:])]
print(f'beeps heard: {len(onsets)}, spacing {min(spacing):.3f} .. {max(spacing):.3f} s')
lags = []
for onset in onsets:
    second = round(onset - t0)
    lags.append(onset - t0 - second)
    print(f'  beep of second {second:2d}: sound {lags[-1] * 1000:+4.0f} ms against its frame')
print(f'sound against picture: median {statistics.median(lags) * 1000:+.0f} ms, '
      f'worst {max(lags, key=abs) * 1000:+.0f} ms (one frame is 83 ms)')
