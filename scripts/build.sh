#!/usr/bin/env bash
# Installs what is missing, configures and builds one preset (default: "default").
# Extra arguments name the targets to build (default: all of the preset's).
# Every compile goes through ccache when it is installed (scripts/ccache-env.sh: the
# user's cache folder, shared by every clone on the machine; without it, one line).
# HORROR_SETUP_DONE=1 skips the package check (CI made it once already).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-default}"
shift || true
[ "${HORROR_SETUP_DONE:-}" = 1 ] || bash scripts/setup.sh
source scripts/ccache-env.sh
cmake --preset "$PRESET" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build --preset "$PRESET" -j "${HORROR_JOBS:-$(nproc)}" "${targets[@]}"
