#!/usr/bin/env bash
# Makes a 60-second 640x360 H.264/AAC FLV, plays it headless as fast as
# possible through the player's decoding path, then decodes it with
# `ffmpeg -f null`, and prints the CPU time of both.
#   bash bench/flv/run-flv-bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bench="$build/bin/velmora_flv_bench"
[ -x "$bench" ] || { echo "build velmora_flv_bench first: ninja -C $build velmora_flv_bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip="$work/bench-640x360-60s.flv"
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=640x360:rate=25:duration=60 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -b:a 128k "$clip"

cpu_of() { # prints user+system CPU seconds of a command
  /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null 2>&1
  awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}
"$bench" "$clip"
echo "velmora (demux + decode + BGRA + sound to 44.1k stereo), cpu s: $(cpu_of "$bench" "$clip")"
echo "ffmpeg -i FILE -f null -, cpu s:                              $(cpu_of ffmpeg -nostdin -v error -i "$clip" -f null -)"
echo "ffmpeg -threads 1 -i FILE -f null -, cpu s:                   $(cpu_of ffmpeg -nostdin -v error -threads 1 -i "$clip" -f null -)"
