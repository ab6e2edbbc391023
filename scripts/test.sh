#!/usr/bin/env bash
# Sets up, builds and runs every test (ctest). PRESET=asan (or tsan) runs the same
# suite under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-default}"
bash scripts/build.sh "$PRESET"
# System libraries behind the window tests (D-Bus, fontconfig) keep a few
# allocations until exit; LeakSanitizer is told to ignore those, not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --preset "$PRESET"
