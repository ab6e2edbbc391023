#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev
  libcpp-httplib-dev libboost-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libbox2d-dev libstb-dev
  libopencv-dev libzbar-dev libzxing-dev v4l-utils
  ccache curl oathtool
  gpsd gpsd-clients libgps-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libgles-dev libegl-dev libgl1-mesa-dri
  fonts-nanum fontconfig libfontconfig-dev xvfb xauth xdotool x11-xkb-utils
  chromium nodejs poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The browser tests' npm packages, from tests/browser/package-lock.json (again when the lock is newer).
install_npm() {
  local tests
  tests="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
  if [ ! -f "$tests/node_modules/.package-lock.json" ] || [ "$tests/package-lock.json" -nt "$tests/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in tests/browser"
    (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Debian's npm, unless a Node.js that brings its own is installed.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  install_npm
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_npm
