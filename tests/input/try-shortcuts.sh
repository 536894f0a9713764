#!/usr/bin/env bash
# Tries the player's shortcuts while the stage has the keyboard focus, in the
# real player under Xvfb and openbox, driven with xdotool; leaves screenshots
# in OUT_DIR for a person to look at:
#   tests/input/try-shortcuts.sh BUILD_DIR OUT_DIR
# Each shot's name says what it should show. The demo movie's Key listener
# shows the orange marker (bottom right) when a key reaches the movie; a
# modifier such as Ctrl is a key of its own and reaches it too.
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
  shot() { sleep 0.7; import -window root "$out/$1.png"; }
  win=$(xdotool search --sync --onlyvisible --class velmora | head -1)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  # An empty spot of the stage: left of the middle, below the buttons.
  stage() { xdotool mousemove $((X + WIDTH / 5)) $((Y + HEIGHT / 2)); xdotool click 1; sleep 0.3; }
  typeName() { xdotool type --delay 10 "$1"; xdotool key Return; sleep 1.5; }
  xdotool key --window "$win" ctrl+o; sleep 1.5; typeName "$out/input-demo.swf"; sleep 1
  stage; shot 01-demo-focused-no-orange-marker
  xdotool key ctrl+o; shot 02-ctrl-o-open-dialog-shown
  xdotool key Escape; sleep 1; shot 03-dialog-closed-orange-marker-from-the-ctrl-key
  stage; xdotool key Escape; shot 04-esc-in-window-reaches-movie-orange-marker
  xdotool key ctrl+o; sleep 1.5; typeName "$out/input-demo.swf"; sleep 1
  stage; xdotool key F11; shot 05-f11-full-screen-no-orange-marker
  xdotool key Escape; shot 06-esc-left-full-screen-no-orange-marker
  xdotool key ctrl+o; sleep 1.5; typeName "$out/moving.swf"; sleep 0.5
  stage; xdotool key ctrl+p; shot 07-ctrl-p-paused
  sleep 1; shot 08-still-paused-same-as-07
  xdotool key ctrl+o; sleep 1.5; typeName "$out/input-demo.swf"; sleep 1
  stage; xdotool key ctrl; shot 09-ctrl-alone-reaches-movie-orange-marker
  kill $player
' _ "$build" "$out"
