#!/usr/bin/env bash
# Sets up, builds and runs every test (ctest). PRESET=asan (or tsan) runs the same
# suite under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-default}"
bash scripts/build.sh "$PRESET"
ctest --preset "$PRESET"
