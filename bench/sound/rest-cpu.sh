#!/usr/bin/env bash
# The CPU that the player and the sound server use at rest: before the first
# file is opened, while a movie with stream sound plays, and after Stop, with
# the player's wake-ups a second (all its threads) and the sound server's
# streams. Runs the real player under Xvfb with a user-space PulseAudio null
# sink. MOVIE (a .swf or .flv) replaces the generated stream-sound movie.
#   [MOVIE=FILE] bench/sound/rest-cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
movie=$work/sound.swf
if [ -n "${MOVIE:-}" ]; then movie=$(realpath "$MOVIE"); else python3 "$root/bench/stream-sync/make-sync-movie.py" "$movie"; fi
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"
start_sound_server
server=${VELMORA_PULSE_PID:-0}
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  build=$1 movie=$2 seconds=$3 server=$4
  openbox & sleep 1
  "$build/bin/velmora" & player=$!
  xdotool search --sync --name "^Velmora" >/dev/null; sleep 2
  ticks() { awk "{ print \$14 + \$15 }" /proc/$1/stat 2>/dev/null || echo 0; }
  wakeups() { cat /proc/$1/task/*/status 2>/dev/null | awk "/ctxt_switches/ { n += \$2 } END { print n + 0 }"; }
  measure() {
    local p0 s0 p1 s1 w0 w1
    p0=$(ticks $player); s0=$(ticks "$server"); w0=$(wakeups $player)
    sleep "$seconds"
    p1=$(ticks $player); s1=$(ticks "$server"); w1=$(wakeups $player)
    local hz; hz=$(getconf CLK_TCK)
    awk -v what="$1" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v w=$((w1 - w0)) -v hz="$hz" -v t="$seconds" \
      -v streams="$(pactl list short sink-inputs 2>/dev/null | wc -l)" \
      "BEGIN { printf \"%-28s player %5.2f%% (%6.1f wake-ups/s)  sound server %5.2f%% of one core, %d stream(s)\n\", what, 100 * p / hz / t, w / t, 100 * s / hz / t, streams }"
  }
  measure "before the first file:"
  # The Open button of the centred window, as a user would.
  xdotool mousemove 293 569 click 1; sleep 2
  xdotool type --delay 10 "$movie"; xdotool key Return; sleep 1
  measure "playing stream sound:"
  # The Stop button.
  xdotool mousemove 394 569 click 1; sleep 3
  measure "after Stop (3 s later):"
  kill $player
' _ "$build" "$movie" "$seconds" "${server:-0}"
stop_sound_server
