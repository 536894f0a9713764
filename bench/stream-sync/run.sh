#!/usr/bin/env bash
# Plays a movie with stream sound in the real player under Xvfb, with a
# user-space PulseAudio null sink, and reports how far the sound and the
# pictures are apart. Usage: bench/stream-sync/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make-sync-movie.py" "$work/sync.swf"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"
start_sound_server
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox & sleep 1
  "$1/bin/velmora" & player=$!
  sleep 3
  python3 "$2/measure-sync.py" "$3/sync.swf" 13 "$3/shots"
  kill $player' _ "$build" "$here" "$work"
stop_sound_server
