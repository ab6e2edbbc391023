#!/usr/bin/env bash
# Builds the web target (preset "web") and runs its tests: the game's play scripts
# by the script runner compiled to WebAssembly, in Node, and the page's acceptance run
# in headless Chromium, served by the native build's `horror serve` (build/default,
# built here when it is not). The libraries come from scripts/setup-web.sh (built once
# into its cache, outside the work tree). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
setup=$(bash scripts/setup-web.sh)
sed '$d' <<<"$setup"
sysroot=$(tail -1 <<<"$setup")
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
source scripts/ccache-env.sh
# emcc runs its clang through the wrapper: the wasm objects are cached like the native ones.
if [ "${launcher[1]}" = -DCMAKE_CXX_COMPILER_LAUNCHER=ccache ] && [ "${CCACHE_DISABLE:-}" != 1 ]; then
  export EM_COMPILER_WRAPPER=ccache
fi
cmake --preset web -DHORROR_WEB_SYSROOT="$sysroot" >/dev/null
# What ctest runs: the script runner, the page and the error cases.
cmake --build --preset web -j "${HORROR_WEB_JOBS:-${HORROR_JOBS:-5}}" --target horror-play horror-page error_cases
bash scripts/npm-ci.sh tests/web/browser
if [ -x build/default/apps/horror ]; then
  echo "test-web: the native horror of build/default serves the page"
else
  bash scripts/build.sh default horror
fi
ctest --preset web "$@"
