#!/usr/bin/env bash
# Builds the web target (preset "web") and runs its tests: the game's play scripts
# by the script runner compiled to WebAssembly, in Node, and the page's acceptance run
# in headless Chromium, served by the native build's `horror serve` (build/default,
# built here when it is not). The libraries come from scripts/setup-web.sh (built once
# into its cache, outside the work tree).
set -euo pipefail
cd "$(dirname "$0")/.."
sysroot=$(bash scripts/setup-web.sh | tail -1)
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
cmake --preset web -DHORROR_WEB_SYSROOT="$sysroot" >/dev/null
cmake --build --preset web -j "${HORROR_WEB_JOBS:-5}"
# The browser run's puppeteer-core, from its lock (again when the lock is newer).
browser=tests/web/browser
if [ ! -f "$browser/node_modules/.package-lock.json" ] || [ "$browser/package-lock.json" -nt "$browser/node_modules/.package-lock.json" ]; then
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
fi
[ -x build/default/apps/horror ] || bash scripts/build.sh default
ctest --preset web
