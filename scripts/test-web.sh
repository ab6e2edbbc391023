#!/usr/bin/env bash
# Builds the web target (preset "web") and runs its tests: the game's play scripts
# by the script runner compiled to WebAssembly, in Node, and the page in headless
# Chromium (tests/web/browser). The libraries come from
# scripts/setup-web.sh (built once into its cache, outside the work tree).
set -euo pipefail
cd "$(dirname "$0")/.."
sysroot=$(bash scripts/setup-web.sh | tail -1)
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The browser runs: their npm packages (again when the lock is newer), and the native
# `horror` that serves the page.
browser=tests/web/browser
if [ ! -f "$browser/node_modules/.package-lock.json" ] || [ "$browser/package-lock.json" -nt "$browser/node_modules/.package-lock.json" ]; then
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ ! -x build/default/apps/horror ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target horror -j "${HORROR_WEB_JOBS:-5}"
fi
cmake --preset web -DHORROR_WEB_SYSROOT="$sysroot" >/dev/null
cmake --build --preset web -j "${HORROR_WEB_JOBS:-5}"
ctest --preset web
