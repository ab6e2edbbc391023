#!/usr/bin/env bash
# Captures each mission's main state in the window into docs/screens/ (PNG), by
# playing tools/captures/NAME.script from the title with Mesa's software OpenGL.
# Without a display it runs under its own Xvfb. Usage: tools/capture-missions.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/default}/apps/horror"
run() {
  for s in tools/captures/*.script; do
    name=$(basename "$s" .script)
    "$bin" play --script "$s" --frames 1 --shot "docs/screens/$name.png" --software --no-panel >/dev/null 2>&1 ||
      { echo "capture $name failed"; exit 1; }
    echo "docs/screens/$name.png"
  done
}
# Without a display, the script runs itself again under xvfb-run (which gives a shell
# function no way in: its environment is not passed through).
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1440x24" bash "$0" "$@"
fi
run
