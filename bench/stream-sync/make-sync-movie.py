#!/usr/bin/env python3
"""Writes a movie whose stream sound and pictures can be checked against each
other: 12 fps, 120 frames, 44.1 kHz 16-bit mono uncompressed stream sound.
Each second starts with a 0.25 s beep and, over the same three frames, a white
stage (black otherwise); a red bar at the top grows by one step per frame so
that the frame number can be read off a screenshot."""
import math
import struct
import sys

FPS = 12
FRAMES = 120
RATE = 44100
PER_FRAME = RATE // FPS  # 3675
W, H = 480 * 20, 360 * 20


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = 0
                self.n = 0

    def sput(self, value, bits):
        self.put(value & ((1 << bits) - 1), bits)

    def flush(self):
        if self.n:
            self.put(0, 8 - self.n)
        return bytes(self.out)


def sbits(*values):
    return max(max(abs(v).bit_length() + 1 for v in values), 1)


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    n = sbits(xmin, xmax, ymin, ymax)
    b.put(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.sput(v, n)
    return b.flush()


def tag(code, body):
    if len(body) < 63:
        return struct.pack('<H', (code << 6) | len(body)) + body
    return struct.pack('<HI', (code << 6) | 63, len(body)) + body


def define_rect(char_id, w, h, rgb):
    body = struct.pack('<H', char_id) + rect(0, w, 0, h)
    body += bytes([1, 0x00]) + bytes(rgb) + bytes([0])  # one solid fill, no lines
    b = Bits()
    b.put(1, 4)  # fill bits
    b.put(0, 4)  # line bits
    # style change: fill style 1 = 1, move to 0,0
    b.put(0, 1); b.put(0, 1); b.put(0, 1); b.put(1, 1); b.put(0, 1); b.put(1, 1)
    n = sbits(0)
    b.put(n, 5); b.sput(0, n); b.sput(0, n)
    b.put(1, 1)
    for dx, dy in ((w, 0), (0, h), (-w, 0), (0, -h)):
        nb = sbits(dx, dy)
        b.put(1, 1); b.put(1, 1); b.put(nb - 2, 4)
        if dx == 0:
            b.put(0, 1); b.put(1, 1); b.sput(dy, nb)
        else:
            b.put(0, 1); b.put(0, 1); b.sput(dx, nb)
    b.put(0, 6)  # end of shape
    return tag(2, body + b.flush())


def matrix(scale_x):
    b = Bits()
    b.put(1, 1)
    sx = int(round(scale_x * 65536))
    sy = 65536
    n = sbits(sx, sy)
    b.put(n, 5); b.sput(sx, n); b.sput(sy, n)
    b.put(0, 1)  # no rotate
    b.put(0, 5)  # no translate
    return b.flush()


def place(depth, char_id=None, scale_x=None, move=False):
    flags = (1 if move else 0) | (2 if char_id is not None else 0) | (4 if scale_x is not None else 0)
    body = bytes([flags]) + struct.pack('<H', depth)
    if char_id is not None:
        body += struct.pack('<H', char_id)
    if scale_x is not None:
        body += matrix(scale_x)
    return tag(26, body)


def block(frame):
    beep = frame % FPS < 3
    samples = bytearray()
    for i in range(PER_FRAME):
        n = frame * PER_FRAME + i
        v = int(12000 * math.sin(2 * math.pi * 1000 * n / RATE)) if beep else 0
        samples += struct.pack('<h', v)
    return tag(19, bytes(samples))


def main(path):
    tags = tag(9, bytes([0, 0, 0]))
    # compression 3 (little-endian PCM), 44 kHz, 16-bit, mono; both bytes alike
    head = bytes([0b00001110, 0b00111110]) + struct.pack('<H', PER_FRAME)
    tags += tag(45, head)
    tags += define_rect(1, W, H, (255, 255, 255))
    tags += define_rect(2, W, H, (0, 0, 0))
    tags += define_rect(3, W, 600, (255, 0, 0))
    for f in range(FRAMES):
        white = f % FPS < 3
        tags += place(1, 1 if white else 2, move=f > 0)
        tags += place(2, 3 if f == 0 else None, scale_x=(f + 1) / FRAMES, move=f > 0)
        tags += block(f)
        tags += tag(1, b'')
    tags += tag(0, b'')
    body = rect(0, W, 0, H) + struct.pack('<BBH', 0, FPS, FRAMES) + tags
    data = b'FWS' + bytes([6]) + struct.pack('<I', 8 + len(body)) + body
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main(sys.argv[1])
