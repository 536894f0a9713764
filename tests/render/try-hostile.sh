#!/usr/bin/env bash
# Tries every hostile test movie in swfrender, swftrace and the real player,
# each under a 3 GB address-space limit, and prints the time and peak memory
# of each run:
#   tests/render/try-hostile.sh BUILD_DIR OUT_DIR [GOOD_MOVIE]
# The movies are written to OUT_DIR/movies (the renderer's by
# write-hostile-movies, the script engine's by its tests), with a FIFO named
# .flv beside them. In the player (under Xvfb and openbox, private XDG
# folders) each movie is opened on the command line; as soon as the window
# shows, Ctrl+O is sent and the time until the file dialog opens is printed
# (how long the UI thread was held); after a few seconds of play the player
# is asked to open GOOD_MOVIE, and a screenshot of the result goes to
# OUT_DIR/shots.
set -uo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
good=${3:-$(cd "$(dirname "$0")/../.." && pwd)/../shared/corpus/swfdec/image/background-5.swf}
movies=$out/movies
mkdir -p "$movies" "$out/shots" "$out/logs"
"$build/bin/write-hostile-movies" "$movies" > /dev/null
VELMORA_HOSTILE_DIR=$movies "$build/bin/velmora_script_tests" --gtest_filter='*HostileMovies*' > /dev/null
rm -f "$movies/fifo.flv"
mkfifo "$movies/fifo.flv"
limit=3145728

# One run: its exit status, wall time and peak RSS from /usr/bin/time.
measure() {
  local log=$1
  shift
  (ulimit -v $limit; /usr/bin/time -v -o "$log.time" "$@" > "$log.out" 2>&1)
  local status=$?
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log.time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log.time")
  printf '%-8s exit %-3s %8s  %6d MB\n' "$(basename "$log" | cut -d. -f1)" "$status" "$wall" $((rss / 1024))
}

echo "== swfrender (10 frames drawn) and swftrace (10 frames)"
for movie in "$movies"/*.swf; do
  name=$(basename "$movie" .swf)
  echo "-- $name"
  measure "$out/logs/render.$name" timeout 120 "$build/bin/swfrender" "$movie" --frames 10 --out "$out/logs/$name.png"
  measure "$out/logs/trace.$name" timeout 120 "$build/bin/swftrace" "$movie" 10
done

echo "== the player: the movie, then a good one in the same window"
export XDG_CONFIG_HOME=$out/xdg/config XDG_DATA_HOME=$out/xdg/data XDG_CACHE_HOME=$out/xdg/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build=$1 out=$2 good=$3 limit=$4
  shift 4
  openbox > /dev/null 2>&1 & wm=$!
  sleep 1
  for movie in "$@"; do
    name=$(basename "$movie"); name=${name%.*}
    log=$out/logs/player.$name
    started=$(date +%s.%N)
    (ulimit -v $limit; exec /usr/bin/time -v -o "$log.time" "$build/bin/velmora" "$movie") > "$log.out" 2>&1 &
    runner=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --class velmora | head -1)
    # While the movie loads and draws its first frame the window answers at
    # once: Ctrl+O opens the file dialog (a second window of the player).
    shown=$(date +%s.%N)
    xdotool key --window "$win" ctrl+o
    for _ in $(seq 2000); do
      [ "$(xdotool search --onlyvisible --class velmora 2>/dev/null | wc -l)" -ge 2 ] && break
      sleep 0.01
    done
    dialog=$(date +%s.%N)
    sleep 0.5; xdotool key Escape
    sleep 4
    # It still answers after a few seconds of play: the good movie loads.
    xdotool key --window "$win" ctrl+o; sleep 1.5
    xdotool type --delay 10 "$good"; xdotool key Return
    sleep 2
    import -window root "$out/shots/$name.png"
    answered=$(date +%s.%N)
    player=$(pgrep -P $runner -x velmora || true)
    alive=no
    [ -n "$player" ] && kill -0 "$player" 2>/dev/null && alive=yes
    [ -n "$player" ] && kill "$player"
    wait $runner 2>/dev/null
    rss=$(sed -n "s/.*Maximum resident set size (kbytes): //p" "$log.time")
    printf "%-36s alive %-3s  Ctrl+O answered %.2f s after the window showed  good movie opened %.1f s after the hostile one  peak %6d MB\n" \
      "$name" "$alive" "$(awk -v a="$dialog" -v s="$shown" "BEGIN { print a - s }")" \
      "$(awk -v a="$answered" -v s="$started" "BEGIN { print a - s }")" $((rss / 1024))
  done
  kill $wm
' _ "$build" "$out" "$good" "$limit" "$movies"/*.swf "$movies/fifo.flv"
