#!/usr/bin/env bash
# Installs what is missing, configures and builds one preset (default: "default").
# Extra arguments name the targets to build (default: all of the preset's).
# Every compile goes through ccache when it is installed; its cache lives under the
# user's cache folder so that worktrees and CI on the same machine share it.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-default}"
shift || true
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
  # Paths under the work tree are hashed relative to it, so another clone of the same
  # sources hits the same cache entries.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  echo "build: ccache not found, building without a compiler cache"
fi
cmake --preset "$PRESET" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build --preset "$PRESET" -j "${HORROR_JOBS:-$(nproc)}" "${targets[@]}"
