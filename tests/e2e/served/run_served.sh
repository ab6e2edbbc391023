#!/usr/bin/env bash
# run_served.sh HORROR SCRIPT [play options...]
# Starts `horror serve` on a free port with a test one-time-code secret, checks
# the endpoint with curl (and oathtool, when installed), plays SCRIPT with the
# operator base address pointing at the server, and always stops the server.
set -u
bin=$1
script=$2
shift 2
secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP  # test-only secret
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
fail() {
  echo "run_served: $*" >&2
  [ -f "$work/err" ] && sed 's/^/  serve: /' "$work/err" >&2
  exit 1
}

env -u HORROR_OTP_SECRET -u HORROR_OTP_SECRETS_FILE HORROR_OTP_SECRETS="tarem = $secret" \
  "$bin" serve --data "$work/server" --port 0 >"$work/out" 2>"$work/err" &
server=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's|^serving .* on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/out" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || fail "horror serve exited"
  sleep 0.1
done
[ -n "$port" ] || fail "horror serve did not start within 10 s"
base="http://127.0.0.1:$port/"
endpoint="${base}tarem/horror_otp_player.php"

# The display answers the code an authenticator computes from the same secret.
before=$(command -v oathtool >/dev/null && oathtool --totp -b "$secret")
shown=$(curl -sS --max-time 10 -F "=SECRET_CODE" "$endpoint") || fail "display request failed"
if command -v oathtool >/dev/null; then
  after=$(oathtool --totp -b "$secret")
  [ "$shown" = "$before" ] || [ "$shown" = "$after" ] || fail "display code differs from oathtool's"
else
  [[ "$shown" =~ ^[0-9]{6}$ ]] || fail "display did not answer a 6-digit code"
fi
answer=$(curl -sS --max-time 10 -F "SECRET_CODE=not-a-code" "$endpoint") || fail "check request failed"
[ "$answer" = "fail" ] || fail "a wrong code was answered \"$answer\""

HORROR_OPERATOR_BASE_URL="$base" HORROR_MASTER_KEY="e2e-master-key" "$bin" play --headless --script "$script" "$@"; rc=$?; sed "s/^/  serve: /" "$work/err" >&2; exit $rc
