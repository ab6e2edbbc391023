#!/usr/bin/env bash
# Sets up, builds and starts the game (the window where a display is available,
# else the terminal front end). Builds the game alone (`horror`; the tests are
# scripts/test.sh's) and needs no npm. Extra arguments go to `horror play`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default horror
exec build/default/apps/horror play "$@"
