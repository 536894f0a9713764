#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs every
# test: the unit and integration tests through CTest, then the conformance
# corpus against the project's list of known failures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${VELMORA_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON
cmake --build "$build"
# shellcheck source=scripts/sound-server.sh
source scripts/sound-server.sh
start_sound_server
trap stop_sound_server EXIT
status=0
ctest --test-dir "$build" --output-on-failure -j2 || status=1
if [ -x "$build/bin/corpus-runner" ] && [ -d ../shared/corpus ]; then
  "$build/bin/corpus-runner" ../shared/corpus --known-failures conformance/known_failures.txt \
    --diff-dir "$build/corpus-diffs" || status=1
fi
exit $status
