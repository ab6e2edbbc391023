#!/usr/bin/env bash
# run_served.sh HORROR SCRIPT [play options...]
# Starts `horror serve` on a free port with a test one-time-code secret and a
# server token of this run, checks the endpoint with curl (and oathtool, when
# installed), plays SCRIPT with the operator base address pointing at the server
# and the token as the operator's (but for scripts named *without_token*), and
# always stops the server.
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

token=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')  # this run's server token
printf 'server_token = %s\n' "$token" >"$work/serve.conf"
printf 'Authorization: Bearer %s\n' "$token" >"$work/bearer"

env -u HORROR_OTP_SECRET -u HORROR_OTP_SECRETS_FILE -u HORROR_SERVER_TOKEN HORROR_OTP_SECRETS="tarem = $secret" \
  "$bin" serve --data "$work/server" --port 0 --settings "$work/serve.conf" >"$work/out" 2>"$work/err" &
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

# The display is the operator's: without the token 401 and no code.
status=$(curl -sS --max-time 10 -o "$work/refused" -w '%{http_code}' -F "=SECRET_CODE" "$endpoint") ||
  fail "display request failed"
[ "$status" = 401 ] || fail "the display without the token answered HTTP $status"
! grep -q '[0-9]' "$work/refused" || fail "the display without the token answered digits"
# With it, the code an authenticator computes from the same secret.
before=$(command -v oathtool >/dev/null && oathtool --totp -b "$secret")
shown=$(curl -sS --max-time 10 -H @"$work/bearer" -F "=SECRET_CODE" "$endpoint") || fail "display request failed"
if command -v oathtool >/dev/null; then
  after=$(oathtool --totp -b "$secret")
  [ "$shown" = "$before" ] || [ "$shown" = "$after" ] || fail "display code differs from oathtool's"
else
  [[ "$shown" =~ ^[0-9]{6}$ ]] || fail "display did not answer a 6-digit code"
fi
answer=$(curl -sS --max-time 10 -F "SECRET_CODE=not-a-code" "$endpoint") || fail "check request failed"
[ "$answer" = "fail" ] || fail "a wrong code was answered \"$answer\""

operator_token=$token
case $(basename "$script") in *without_token*) operator_token="" ;; esac
HORROR_OPERATOR_BASE_URL="$base" HORROR_MASTER_KEY="e2e-master-key" HORROR_OPERATOR_TOKEN="$operator_token" \
  "$bin" play --headless --script "$script" "$@"; rc=$?
sed "s/^/  serve: /" "$work/err" >&2
kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; server=""  # stopped: its request log is complete
if grep -qrF "$token" "$work/err" "$work/out" "$work/server/requests.log"*; then
  echo "run_served: the server token is in the server's log" >&2
  rc=1
fi
exit $rc
