#!/usr/bin/env bash
# Plays a movie in the real player under Xvfb (1024x768, openbox) in full
# screen and counts the frames shown each second (VELMORA_DRAW_STATS), with
# the player's CPU; then presses Esc and measures how long the window takes
# to leave full screen. With MOVE_MOUSE=1 the pointer sweeps over the stage
# all the while (about 100 moves a second), as a user's hand would. Usage:
#   [MOVE_MOUSE=1] bench/render/fullscreen-fps.sh [MOVIE.swf] [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
movie=$(realpath "${1:-$root/../shared/corpus/ruffle/visual/filters/bevel_inner/test.swf}")
build=$(cd "${2:-$root/build}" && pwd)
seconds=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  build=$1 movie=$2 seconds=$3 work=$4
  openbox & sleep 1
  VELMORA_DRAW_STATS=1 "$build/bin/velmora" 2>"$work/stats" & player=$!
  xdotool search --sync --name "^Velmora" >/dev/null; sleep 2
  # The Open button of the centred window, as a user would.
  xdotool mousemove 293 569 click 1; sleep 2
  xdotool type --delay 10 "$movie"; xdotool key Return; sleep 2
  xdotool key F11; sleep 2
  : >"$work/stats"
  if [ "${MOVE_MOUSE:-0}" = 1 ]; then
    ( while :; do for x in $(seq 100 40 900); do xdotool mousemove "$x" $((x * 3 / 4)); sleep 0.01; done; done ) &
    mover=$!
  fi
  cpu() { awk "{ print \$14 + \$15 }" /proc/$player/stat; }
  before=$(cpu); sleep "$seconds"; after=$(cpu)
  cp "$work/stats" "$work/fullscreen-stats"
  import -window root "$work/fullscreen.png"
  echo "player CPU in full screen: $(( (after - before) * 100 / $(getconf CLK_TCK) / seconds ))% of one core"
  window=$(xdotool getactivewindow)
  start=$(date +%s%N)
  xdotool key Escape
  while :; do
    width=$(xdotool getwindowgeometry "$window" | awk "/Geometry/ { split(\$2, s, \"x\"); print s[1] }")
    [ "$width" -lt 1024 ] && break
    [ $(( $(date +%s%N) - start )) -gt 5000000000 ] && { echo "still full screen after 5 s"; break; }
    sleep 0.005
  done
  echo "Esc left full screen after $(( ($(date +%s%N) - start) / 1000000 )) ms"
  [ -n "${mover:-}" ] && kill "$mover"
  import -window root "$work/after-esc.png"
  kill $player
  cp "$work/fullscreen.png" "$work/after-esc.png" "${SHOTS:-/tmp}/" 2>/dev/null || true
' _ "$build" "$movie" "$seconds" "$work"
echo "frames shown per second in full screen:"
sed -n 's/^velmora: //p' "$work/fullscreen-stats"
awk '/frames shown in/ { n += $2; t += $6 } END { if (t > 0) printf "mean %.1f frames per second over %.1f s\n", n / t, t }' "$work/fullscreen-stats"
