#!/usr/bin/env bash
# Tries the input movies in the real player under Xvfb and openbox, driven
# with xdotool, and leaves screenshots in OUT_DIR for a person to look at:
#   tests/input/try-in-player.sh BUILD_DIR OUT_DIR
# (the player's window opens centred on a 1024x768 screen). Each shot's
# name says what it should show.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
"$build/bin/velmora-input-movies" "$out" > /dev/null
export findButton='/#969696/ { c[$2]++; if (!($2 in lo) || $1 < lo[$2]) lo[$2] = $1; if ($1 > hi[$2]) hi[$2] = $1 }
  END { for (y = 0; y < 768; y++) if (c[y] >= 100) { print lo[y], y, hi[y]; exit } }'
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  build=$1 out=$2
  openbox & sleep 1
  "$build/bin/velmora" & player=$!
  sleep 3
  shot() { sleep 0.5; import -window root "$out/$1.png"; }
  win=$(xdotool search --sync --onlyvisible --class velmora | head -1)
  open() {
    xdotool key --window "$win" ctrl+o; sleep 1.5
    xdotool type --delay 10 "$1"; xdotool key Return; sleep 1.5
  }
  open "$out/input-demo.swf"; sleep 1; shot 01-opened-stays-on-frame-1
  # Where the stage is on the screen: button A (grey, stage pixels 60..220
  # across, 60 down) found in the first shot, by its first long grey row.
  read -r ax0 ay0 ax1 < <(convert "$out/01-opened-stays-on-frame-1.png" txt:- | awk -F"[,: ]+" "$findButton")
  at() { # stage x, y -> the pointer there
    xdotool mousemove $(awk -v x="$1" -v y="$2" -v x0="$ax0" -v y0="$ay0" -v x1="$ax1" \
      "BEGIN { s = (x1 - x0 + 1) / 160; printf \"%d %d\", x0 + (x - 60) * s, y0 + (y - 60) * s }")
  }
  at 140 100; shot 02-button-A-over-yellow
  xdotool mousedown 1; shot 03-button-A-down-blue
  xdotool mouseup 1; shot 04-released-first-marker-shows
  at 540 390; sleep 0.3
  xdotool key k; shot 05-keypress-k-second-and-listener-third-marker
  xdotool key Tab; shot 06-tab-focus-rectangle-on-A
  xdotool key Tab; shot 07-tab-focus-rectangle-on-the-magenta-clip
  open "$out/drag.swf"; sleep 1
  at 100 100; xdotool mousedown 1; sleep 0.3
  for step in 1 2 3 4 5 6; do at $((100 + step * 50)) $((100 + step * 20)); sleep 0.1; done
  shot 08-knob-follows-the-mouse
  xdotool mouseup 1; shot 09-dropped-on-the-zone
  open "$out/typing.swf"; sleep 1
  at 80 80; xdotool click 1; sleep 0.3
  xdotool type --delay 50 "Hello 5"; xdotool key BackSpace; xdotool type --delay 50 "!"
  shot 10-typed-Hello-bang-in-both-fields
  kill $player
' _ "$build" "$out"
