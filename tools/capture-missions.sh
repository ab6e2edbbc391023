#!/usr/bin/env bash
# Captures the title, the navigation, the first mission and each mission's main state in
# the window into docs/screens/ (PNG), by playing tools/captures/NAME.script from the
# title with Mesa's software OpenGL. The game plays against a `horror serve` of its own
# on a free loopback port (the course database, the pictures of places and spells), so
# the navigation shows the connection mark as on a venue network.
# Without a display it runs under its own Xvfb. Usage: tools/capture-missions.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/default}/apps/horror"
run() {
  work=$(mktemp -d)
  server=""
  trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi; rm -rf "$work"' EXIT
  "$bin" serve --data "$work/server" --port 0 >"$work/out" 2>"$work/err" &
  server=$!
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's|^serving .* on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/out" | head -n 1)
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || { echo "horror serve exited"; cat "$work/err"; exit 1; }
    sleep 0.1
  done
  [ -n "$port" ] || { echo "horror serve did not start within 10 s"; exit 1; }
  for s in tools/captures/*.script; do
    name=$(basename "$s" .script)
    XDG_DATA_HOME="$work/data" HORROR_DATABASE_URL="http://127.0.0.1:$port" \
      HORROR_OPERATOR_BASE_URL="http://127.0.0.1:$port/" HORROR_IMAGE_BASE_URL="http://127.0.0.1:$port/" \
      "$bin" play --script "$s" --frames 1 --shot "docs/screens/$name.png" --software --no-panel >/dev/null 2>&1 ||
      { echo "capture $name failed"; exit 1; }
    echo "docs/screens/$name.png"
  done
}
# Without a display, the script runs itself again under xvfb-run (which gives a shell
# function no way in: its environment is not passed through). -noreset: each capture is the
# server's only client, and a server resetting as one leaves refuses the next.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1440x24 -noreset" bash "$0" "$@"
fi
run
