#!/usr/bin/env bash
# Installs what is missing, configures and builds one preset (default: "default").
# Extra arguments name the targets to build (default: all of the preset's).
# Every compile goes through ccache when it is installed; its cache lives under the
# user's cache folder ($CCACHE_DIR, else ${XDG_CACHE_HOME:-~/.cache}/ccache) so that
# worktrees, clones and CI on the same machine share it. A cache folder that cannot be
# made, written or filled leaves the build going on without the cache, said in one line.
# HORROR_SETUP_DONE=1 skips the package check (CI made it once already).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-default}"
shift || true
[ "${HORROR_SETUP_DONE:-}" = 1 ] || bash scripts/setup.sh
launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
  # Paths under the work tree are hashed relative to it, so another clone of the same
  # sources hits the same cache entries.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # A probe of 1 MiB: a folder that cannot be made or written, or a full disk, turns
  # the cache off for this build (ccache then runs the compiler as it is).
  probe=""
  if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || ! probe=$(mktemp "$CCACHE_DIR/.probe.XXXXXX" 2>/dev/null) ||
     ! head -c 1048576 /dev/zero >"$probe" 2>/dev/null; then
    echo "build: the compiler cache $CCACHE_DIR cannot be written (missing, read-only or full), building without it"
    export CCACHE_DISABLE=1
  fi
  [ -n "$probe" ] && rm -f "$probe"
else
  echo "build: ccache not found, building without a compiler cache"
fi
cmake --preset "$PRESET" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build --preset "$PRESET" -j "${HORROR_JOBS:-$(nproc)}" "${targets[@]}"
