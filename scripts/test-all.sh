#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs every
# test: the unit and integration tests through CTest, then the conformance
# corpus against the project's list of known failures.
#
#   bash scripts/test-all.sh             the tests as above
#   bash scripts/test-all.sh --sanitize  a build with AddressSanitizer and
#       UndefinedBehaviorSanitizer (in build-sanitize): the tests through
#       CTest, then every corpus movie loaded, played for ten frames and drawn
#       (the render fuzz target's plain driver), and every corpus video read
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
  "" | --sanitize) ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
bash scripts/setup.sh
# shellcheck source=scripts/sound-server.sh
source scripts/sound-server.sh
# ccache (from setup.sh) keeps rebuilds of an unchanged file cheap; the cache
# is keyed on paths relative to the checkout, so any clone on the machine
# shares it.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Line tables are all the debug information a test build needs (stack
# traces from the sanitizers and gdb keep their file and line); full
# information made the two builds large enough to fill a shared disk.
debug_info=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
df -h . | tail -n 1 | awk '{print "disk: " $4 " free"}'
start_sound_server
trap stop_sound_server EXIT
status=0

if [ "$mode" = --sanitize ]; then
  build=${VELMORA_SANITIZE_BUILD_DIR:-build-sanitize}
  # AddressSanitizer makes stack frames several times larger: on the usual
  # 8 MB stack the script engine's native-stack guard would stop legal deep
  # recursion (256 calls) before the limits the tests check. A larger stack
  # (threads take the same size) lets the counts decide, as in the plain
  # build; the guard still stops what passes them.
  ulimit -s 65536 2>/dev/null || true
  # Warnings are held to errors by the plain build below; under the
  # sanitizers' instrumentation GCC reports uninitialised reads that are not
  # there (moves of std::variant), so this build does not stop on warnings.
  cmake -S . -B "$build" -G Ninja "${debug_info[@]}" -DVELMORA_WERROR=OFF \
    -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF "${launcher[@]}"
  cmake --build "$build"
  # Any report fails the run; leaks are reported by the corpus run below,
  # where the libraries' own caches are listed as expected.
  export ASAN_OPTIONS=abort_on_error=1:detect_leaks=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$build" --output-on-failure -j2 || status=1
  if [ -d ../shared/corpus ]; then
    started=$SECONDS
    count=$(find ../shared/corpus -name '*.swf' | wc -l)
    # In batches, two at a time; a batch that fails names its files.
    if ! find ../shared/corpus -name '*.swf' -print0 | sort -z |
      ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
        LSAN_OPTIONS=suppressions=$PWD/fuzz/swf_render/lsan.supp:print_suppressions=0 \
        xargs -0 -n 200 -P 2 "$build/bin/fuzz_swf_render" >/dev/null; then
      echo "corpus under sanitizers: a movie failed (see the report above)" >&2
      status=1
    fi
    echo "corpus under sanitizers: $count movies loaded, played and drawn in $((SECONDS - started)) s"
  fi
  exit $status
fi

build=${VELMORA_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja "${debug_info[@]}" -DVELMORA_WERROR=ON "${launcher[@]}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 || status=1
if [ -x "$build/bin/corpus-runner" ] && [ -d ../shared/corpus ]; then
  "$build/bin/corpus-runner" ../shared/corpus --known-failures conformance/known_failures.txt \
    --diff-dir "$build/corpus-diffs" || status=1
fi
exit $status
