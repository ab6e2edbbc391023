#!/usr/bin/env bash
# The install, checked as a venue laptop gets it: build/default's `horror` installed by
# `cmake --install` into a temporary prefix, and the Debian package (cpack) unpacked
# into another; then, with the source and build folders out of sight (a private mount
# over them, else renamed for the while), from each: `horror --version`, a headless
# play script on the installed scenes and sample course, and `horror serve` answering
# the operator's page and a served picture. Also: a data folder that is not there ends
# the program with one line and exit status 2.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ -x build/default/apps/horror ] || bash scripts/build.sh default horror
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install build/default --prefix "$work/prefix" >/dev/null
(cd build/default && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/*.deb)
dpkg-deb -x "$deb" "$work/deb"
dpkg-deb -e "$deb" "$work/control"
fail=0
check() { if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi; }
check "the package: $(basename "$deb")" "[ -x '$work/deb/usr/bin/horror' ] && [ -f '$work/deb/usr/share/horror/scenes/01.Title.scene.json' ]"
check "the package carries the horror-serve unit (its own user, /var/lib/horror, restart on failure)" \
  "grep -q '^ExecStart=/usr/bin/horror serve --data /var/lib/horror' '$work/deb/usr/lib/systemd/system/horror-serve.service' &&
   grep -q '^User=horror' '$work/deb/usr/lib/systemd/system/horror-serve.service' &&
   grep -q '^Restart=on-failure' '$work/deb/usr/lib/systemd/system/horror-serve.service' &&
   grep -q 'adduser --system' '$work/control/postinst'"
check "the package depends on its libraries" "dpkg-deb -f '$deb' Depends | grep -q libsqlite3"
cp tests/e2e/game/title_fresh.script "$work/"
# The operator's page is there only behind a server token: one made for this run.
(umask 077 && echo "server_token = $(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')" >"$work/serve.settings")

# The checks, run where the source tree cannot be seen.
cat >"$work/checks.sh" <<CHECKS
set -u
fail=0
check() { if eval "\$2"; then echo "ok   \$1"; else echo "FAIL \$1"; fail=1; fi; }
check "the source tree is out of sight" "[ ! -e '$root/scenes' ]"
for prefix in "$work/prefix" "$work/deb/usr"; do
  h="\$prefix/bin/horror"
  check "\$h --version" "[ \"\\\$(\$h --version)\" = 'horror $(build/default/apps/horror --version | awk '{print $2}')' ]"
  check "a headless script on the installed scenes and sample course" \
    "HOME='$work/home' XDG_DATA_HOME='$work/home/data' \$h play --headless --script '$work/title_fresh.script' >'$work/play.log' 2>&1 || { cat '$work/play.log'; false; }"
  rm -rf "$work/serve"
  \$h serve --port 0 --data "$work/serve" --settings "$work/serve.settings" >"$work/serve.out" 2>"$work/serve.err" &
  pid=\$!
  port=""
  for _ in \$(seq 1 300); do
    port=\$(sed -nE 's#.* on http://127\.0\.0\.1:([0-9]+)/.*#\1#p' "$work/serve.out" | head -1)
    [ -n "\$port" ] && break
    sleep 0.1
  done
  check "horror serve started (port \${port:-none})" "[ -n '\$port' ] || { cat '$work/serve.err'; false; }"
  check "horror serve answers the operator's page" "curl -fsS http://127.0.0.1:\$port/operator | grep -q 'id=\"login\"'"
  picture=\$(cd "\$prefix/share/horror/data/www" && find . -name '*.png' | head -1)
  check "horror serve serves the installed pictures (\$picture)" "curl -fsS -o /dev/null http://127.0.0.1:\$port/\${picture#./}"
  kill \$pid; wait \$pid 2>/dev/null
done
mkdir -p "$work/alone" && cp "$work/prefix/bin/horror" "$work/alone/"
"$work/alone/horror" scenes list >"$work/alone.out" 2>&1; code=\$?
check "no data folder: exit 2, one line naming where it looked (\$(cat "$work/alone.out"))" \
  "[ \$code = 2 ] && [ \$(wc -l <'$work/alone.out') = 1 ] && grep -q 'looked in' '$work/alone.out'"
HORROR_DATA_DIR="$work/nowhere" "$work/prefix/bin/horror" scenes list >"$work/env.out" 2>&1; code=\$?
check "HORROR_DATA_DIR naming no data folder: exit 2" "[ \$code = 2 ] && grep -q 'HORROR_DATA_DIR=$work/nowhere' '$work/env.out'"
exit \$fail
CHECKS

if unshare --mount true 2>/dev/null; then
  unshare --mount bash -c "mount -t tmpfs none '$root' && bash '$work/checks.sh'" || fail=1
else
  # No private mounts here: the tree is renamed while the checks run, and put back.
  hidden="$root.install-test-$$"
  mv "$root" "$hidden"
  trap 'mv "$hidden" "$root"; rm -rf "$work"' EXIT
  bash "$work/checks.sh" || fail=1
fi
[ "$fail" = 0 ] && echo "install: passed" || echo "install: FAILED"
exit $fail
