# Sourced by the build scripts: points every compile at the user's compiler cache, or
# says in one line why there is none. Sets `launcher` (CMake's compiler launcher
# arguments) and exports CCACHE_DIR, CCACHE_BASEDIR, CCACHE_NOHASHDIR (or CCACHE_DISABLE).
# The cache lives under the user's cache folder ($CCACHE_DIR, else
# ${XDG_CACHE_HOME:-~/.cache}/ccache) so that worktrees, clones and CI on the same
# machine share it. A cache folder that cannot be made, written or filled leaves the
# build going on without the cache.
launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
if ! command -v ccache >/dev/null; then
  echo "build: ccache not found, building without a compiler cache"
elif [ "${CCACHE_DISABLE:-}" = 1 ]; then
  :  # said once already (or asked for)
else
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
  # Paths under the work tree are hashed relative to it, so another clone of the same
  # sources hits the same cache entries.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # A probe of 1 MiB: a folder that cannot be made or written, or a full disk, turns
  # the cache off (ccache then runs the compiler as it is).
  probe=""
  if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || ! probe=$(mktemp "$CCACHE_DIR/.probe.XXXXXX" 2>/dev/null) ||
     ! head -c 1048576 /dev/zero >"$probe" 2>/dev/null; then
    echo "build: the compiler cache $CCACHE_DIR cannot be written (missing, read-only or full), building without it"
    export CCACHE_DISABLE=1
  fi
  [ -n "$probe" ] && rm -f "$probe"
  unset probe
fi
