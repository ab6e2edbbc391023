#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Safe to run again: only missing packages are installed. The browser tests' npm
# packages are scripts/npm-ci.sh's (the tests ask for them; playing needs no npm).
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

# Debian's npm, unless a Node.js that brings its own is installed.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: Debian packages already installed, skipped"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
