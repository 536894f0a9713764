#!/usr/bin/env bash
# Fuzzes one target with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, every library built with coverage feedback.
#
#   bash scripts/fuzz.sh TARGET [SECONDS]    TARGET: abc_parse avm1 flv_demux
#                                            sound swf_parse swf_render
#
# The build goes to build-fuzz (clang, -DVELMORA_FUZZ=ON). The run starts
# from the target's saved inputs and a part of the conformance corpus, keeps
# what it learns in build-fuzz/corpus/TARGET for the next run, and writes
# any input that crashes, hangs or runs out of memory to
# build-fuzz/crashes/TARGET/. Such an input, once fixed, belongs with the
# target's saved inputs (fuzz/TARGET/regressions, or fuzz/swf_render/corpus),
# which CTest runs in every build. The exit status is libFuzzer's: 0 when
# the time ran out with nothing found.
#
# Set FUZZ_JOBS (default 2) to the build's parallelism, and run it under
# `nice` on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
seconds=${2:-600}
corpus=../shared/corpus
case "$target" in
  abc_parse) binary=fuzz_abc_parse seeds=(fuzz/abc_parse/regressions "$corpus/ruffle-avm2") ;;
  avm1) binary=fuzz_avm1 seeds=(fuzz/avm1/regressions "$corpus/swfdec/trace") ;;
  flv_demux) binary=velmora_fuzz_flv_demux seeds=("$corpus/flv") ;;
  sound) binary=fuzz_sound_decode seeds=(fuzz/sound/regressions) ;;
  swf_parse) binary=fuzz_swf_parse seeds=(fuzz/swf_parse/regressions "$corpus/swfdec") ;;
  swf_render) binary=fuzz_swf_render seeds=(fuzz/swf_render/corpus "$corpus/swfdec/image") ;;
  *)
    echo "usage: $0 abc_parse|avm1|flv_demux|sound|swf_parse|swf_render [SECONDS]" >&2
    exit 2
    ;;
esac
build=${VELMORA_FUZZ_BUILD_DIR:-build-fuzz}
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON \
    -DVELMORA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "$binary"

work=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$work" "$crashes"
existing=()
for dir in "${seeds[@]}"; do
  [ -d "$dir" ] && existing+=("$dir")
done
# Leaks are the libraries' caches (see fuzz/swf_render/lsan.supp); a slow
# input (over 30 s) or one that takes more than 2.5 GB is a finding.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/bin/$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$crashes/" "$work" "${existing[@]}" || status=$?
found=$(find "$crashes" -type f | wc -l)
echo "fuzz $target: ${seconds} s, exit status $status, $found input(s) in $crashes"
exit $status
