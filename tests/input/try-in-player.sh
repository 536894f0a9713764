#!/usr/bin/env bash
# Tries the input movies in the real player under Xvfb and openbox, driven
# with xdotool, and leaves screenshots in OUT_DIR for a person to look at:
#   tests/input/try-in-player.sh BUILD_DIR OUT_DIR
# (the player's window opens centred on a 1024x768 screen).
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
"$build/bin/velmora-input-movies" "$out" > /dev/null
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  build=$1 out=$2
  openbox & sleep 1
  "$build/bin/velmora" & player=$!
  sleep 3
  shot() { sleep 0.4; import -window root "$out/$1.png"; }
  win=$(xdotool search --sync --onlyvisible --class velmora | head -1)
  open() {
    xdotool key --window "$win" ctrl+o; sleep 1.5
    xdotool type --delay 10 "$1"; xdotool key Return; sleep 1.5
  }
  # Where a stage point lands: the stage panel is found from the screenshot
  # by the caller; here the stage is asked for by its window geometry.
  open "$out/input-demo.swf"; sleep 1; shot 01-opened-stays-on-frame-1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  echo "window at $X,$Y size ${WIDTH}x$HEIGHT" > "$out/geometry.txt"
  kill $player
' _ "$build" "$out"
