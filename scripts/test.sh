#!/usr/bin/env bash
# Sets up, builds and runs every test (ctest). PRESET=asan (or tsan) runs the same
# suite under the sanitizers. Extra arguments go to ctest (e.g. -R browser -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-default}"
bash scripts/npm-ci.sh tests/browser
# What ctest runs: the program, the test binary and the camera tests' video maker.
bash scripts/build.sh "$PRESET" horror horror_tests tag_video
# System libraries behind the window tests (D-Bus, fontconfig) keep a few
# allocations until exit; LeakSanitizer is told to ignore those, not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --preset "$PRESET" "$@"
