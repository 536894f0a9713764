#!/usr/bin/env bash
# Plays the ActionScript 3 demo movie in the real player under Xvfb and
# openbox, clicks its box and presses arrow keys with xdotool, closes the
# player and opens the movie again, and leaves screenshots in OUT_DIR for a
# person to look at:
#   tests/swf/as3/try-in-player.sh BUILD_DIR OUT_DIR
# Saves go to OUT_DIR/data (XDG_DATA_HOME), so every run starts from none
# and the player registers the control of BUILD_DIR there (with the user's
# own data folder it would use whichever build registered itself last).
# Any further arguments are movies that are opened one after the other and
# photographed after three seconds each (OUT_DIR/movie-N.png), to hold
# against their reference pictures.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
movie=$(cd "$(dirname "$0")" && pwd)/demo.swf
shift 2
others=()
for m in "$@"; do others+=("$(cd "$(dirname "$m")" && pwd)/$(basename "$m")"); done
rm -rf "$out/data"; mkdir -p "$out/data"
XDG_DATA_HOME="$out/data" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  build=$1 out=$2 movie=$3
  openbox & sleep 1
  shot() { sleep 0.5; import -window root "$out/$1.png"; }
  start() {
    "$build/bin/velmora" "$movie" & player=$!
    win=$(xdotool search --sync --onlyvisible --class velmora | head -1)
    sleep 2
  }
  # The clicks aim at the middle of the box: STAGE_X/STAGE_Y say where the
  # top left corner of the stage lands (the defaults fit the first player
  # window on this screen, where the stage shows at about 0.8 scale; read
  # it off 01-opened.png when that changes).
  start; shot 01-opened
  xdotool windowactivate --sync "$win"
  sx=${STAGE_X:-237} sy=${STAGE_Y:-200}
  for i in 1 2 3; do
    xdotool mousemove $((sx + 140)) $((sy + 110)) click 1; sleep 0.4
  done
  shot 02-three-clicks
  xdotool key Right; sleep 0.2; xdotool key Right; sleep 0.2; xdotool key Left
  shot 03-keys
  kill $player; wait $player 2>/dev/null
  start; shot 04-restarted
  kill $player; wait $player 2>/dev/null
  shift 3
  n=0
  for other in "$@"; do
    n=$((n + 1))
    "$build/bin/velmora" "$other" & player=$!
    xdotool search --sync --onlyvisible --class velmora > /dev/null
    sleep 3; shot movie-$n
    kill $player; wait $player 2>/dev/null
  done
' _ "$build" "$out" "$movie" "${others[@]}"
find "$out/data" -type f
