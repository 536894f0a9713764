#!/usr/bin/env bash
# The CPU that the player and the sound server use at rest: before the first
# file is opened, while a movie with stream sound plays, and after Stop.
# Runs the real player under Xvfb with a user-space PulseAudio null sink.
#   bench/sound/rest-cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/stream-sync/make-sync-movie.py" "$work/sound.swf"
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
  measure() {
    local p0 s0 p1 s1
    p0=$(ticks $player); s0=$(ticks "$server"); sleep "$seconds"; p1=$(ticks $player); s1=$(ticks "$server")
    local hz; hz=$(getconf CLK_TCK)
    awk -v what="$1" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$seconds" \
      "BEGIN { printf \"%-28s player %5.2f%%  sound server %5.2f%% of one core\n\", what, 100 * p / hz / t, 100 * s / hz / t }"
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
' _ "$build" "$work/sound.swf" "$seconds" "${server:-0}"
stop_sound_server
