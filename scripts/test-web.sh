#!/usr/bin/env bash
# Builds the web target (preset "web") and runs its tests: the game's play scripts
# by the script runner compiled to WebAssembly, in Node. The libraries come from
# scripts/setup-web.sh (built once into its cache, outside the work tree).
set -euo pipefail
cd "$(dirname "$0")/.."
sysroot=$(bash scripts/setup-web.sh | tail -1)
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
cmake --preset web -DHORROR_WEB_SYSROOT="$sysroot" >/dev/null
cmake --build --preset web -j "${HORROR_WEB_JOBS:-5}"
ctest --preset web
