#!/usr/bin/env bash
# Runs the full reliability suite and writes docs/reliability.md: 1,000 SIGKILLs of
# an engine writing run state, every download fault at every read, 16 and 64
# clients for 60 s against the course server and code endpoint on 127.0.0.1,
# malformed requests, kills during writes, one-time-code brute force, the secrets
# scan, and every fuzz target for FUZZ_SECONDS (default 60) each.
# The hostile requests of the attack table, slow connections, connect storms and
# huge bodies run against the real `horror serve`, killed 200 times during writes;
# the course server's benchmark runs beside a bare cpp-httplib handler.
#   KILLS=1000 LOAD_SECONDS=60 FUZZ_SECONDS=60 SERVE_KILLS=200 scripts/reliability.sh
set -uo pipefail
cd "$(dirname "$0")/.."
KILLS="${KILLS:-1000}"
LOAD_SECONDS="${LOAD_SECONDS:-60}"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/build.sh default || exit 1
failed=0
HORROR_RELIABILITY_FIGURES="$work/figures.tsv" HORROR_RELIABILITY_FULL=1 \
  HORROR_RELIABILITY_KILLS="$KILLS" HORROR_RELIABILITY_LOAD_SECONDS="$LOAD_SECONDS" HORROR_RELIABILITY_SERVE_KILLS="${SERVE_KILLS:-200}" \
  build/default/tests/horror_tests \
  --gtest_filter='StoreFaults.*:DownloadFaultTest.*:ServeLoad.*:ServeAbuse.*:ServeHardening.*:ServeTeams.*:OneTimeCode.*:Secrets.*:SqliteKeyValueStore.*' \
  >"$work/tests.txt" 2>&1 || failed=1
grep -E '^\[  (PASSED|FAILED) ' "$work/tests.txt"
# The course server against a bare cpp-httplib handler, interleaved in one run
# (Release build; LOAD_SECONDS per server and case).
{ cmake --preset release >/dev/null && cmake --build --preset release --target course_server_bench; } \
  >"$work/bench-build.log" 2>&1 || failed=1
HORROR_BENCH_SECONDS="$LOAD_SECONDS" build/release/bench/course_server_bench >"$work/bench.txt" 2>&1 || failed=1
grep -E '^(Get|Mixed)/[0-9]+:|^SlowConnections:' "$work/bench.txt"
FUZZ_SUMMARY="$work/fuzz.txt" bash scripts/fuzz.sh "$FUZZ_SECONDS" >"$work/fuzz.log" 2>&1 || failed=1
touch "$work/figures.tsv" "$work/fuzz.txt" "$work/bench.txt"

{
  echo "# Reliability figures"
  echo
  echo "Produced by \`scripts/reliability.sh\` on $(date -u +%Y-%m-%d) at commit $(git rev-parse --short HEAD)"
  echo "($(nproc) CPUs; $KILLS kills, load ${LOAD_SECONDS} s, fuzzing ${FUZZ_SECONDS} s per target)."
  echo "Every test of the run $( [ "$failed" = 0 ] && echo passed || echo "did NOT pass: see the failures below")."
  echo
  echo "| area | check | figure | bound |"
  echo "|---|---|---|---|"
  awk -F'\t' '{printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4}' "$work/figures.tsv"
  echo
  echo "## \`horror serve\` beside a bare cpp-httplib handler (\`bench/course_server_bench.cpp\`, Release)"
  echo
  echo "Both in one process, interleaved in rounds, ${LOAD_SECONDS} s each per case (the slow connections 5 s), on warm kept-alive loopback"
  echo "connections; the course server file-backed (every write durable before its answer) with its request log"
  echo "on (buffered, one line per request, rotated at 16 MB); the bare handler answers a fixed string."
  echo
  echo "| case | figure | bound |"
  echo "|---|---|---|"
  grep -E '^(Get|Mixed)/[0-9]+:|^SlowConnections:' "$work/bench.txt" | awk '{
    split($0, p, ": "); name = p[1]; text = substr($0, length(name) + 3)
    bound = ""
    if (name ~ /^Get/) bound = ">= 0.8x the bare handler"
    if (name ~ /^Mixed/) bound = "0 errors, p99 <= 50 ms"
    printf "| %s | %s | %s |\n", name, text, bound }'
  echo
  echo "## Fuzzing (libFuzzer, ASan + UBSan)"
  echo
  echo "| target | executions | coverage (edges) | crashes |"
  echo "|---|---|---|---|"
  awk '{printf "| %s | %s | %s | %s |\n", $2, $4, $6, $8}' "$work/fuzz.txt"
  echo
  echo "## How the figures are made"
  echo
  echo "- store: a child process runs an engine whose component writes the run state every frame into the"
  echo "  SQLite store; it is killed with SIGKILL after a random 2-120 ms; the file must pass"
  echo "  \`PRAGMA integrity_check\` and hold one frame's state no older than the last frame the child saw committed."
  echo "  The full disk is a file size limit (RLIMIT_FSIZE) on the writer: the game runs on, logs one line, and"
  echo "  writes everything once the limit is lifted."
  echo "- download: a loopback server in front of the course server's request handling fails each read of the"
  echo "  download in turn (killed before/during/after, HTTP 401/404/500, truncated or malformed JSON, slower than"
  echo "  the client's time-out, slow within it, 100,000 and 1,000,000 levels deep), plus refused connections, values"
  echo "  of the wrong type and a 10 MB course."
  echo "- serve: clients on 127.0.0.1 mix course reads, writes and one-time-code checks; latency per request. The"
  echo "  hardening checks run the real \`horror serve\` as a child process: the attack table's requests over raw sockets"
  echo "  (each followed by a normal request, the data file compared byte for byte), 500 slow connections from 50"
  echo "  loopback addresses (127.0.1.x) sending a header line a second, 2,000 non-blocking connects at once from 50"
  echo "  addresses, 16 parallel 15 MB bodies (peak RSS from VmHWM), 64 clients reading and writing the file-backed"
  echo "  server, and SIGKILL during four parallel writers of new keys: every key answered 200 must be in the file."
  echo "- team reports: the real \`horror serve\` (with a token) takes phones' reports without one: 16 kept-alive"
  echo "  connections from 4 loopback addresses PUT new teams as fast as they can under a file bound 64 KB above the"
  echo "  seeded file, then the server is started again on it; the hostile reports and reads are each answered 4xx"
  echo "  with the node and file compared byte for byte; 150 connections from 3 addresses send GET of a 7.3 MB node"
  echo "  and never read (peak RSS from VmHWM); 16 teams write (each once every 2 s at most, trying every 5 ms)"
  echo "  while 16 clients read a mission; 200 wrong logins come from one address, the right one from another."
  echo "- one-time code: one address guesses ten times a second for a simulated hour on the endpoint's clock."
  echo "- secrets: every play script runs with distinctive secret settings; stdout, stderr and the debug log file,"
  echo "  the process arguments and the local store's rows (except \"secret_code\"/\"secretcode\") are searched; the"
  echo "  scripts that play against \`horror serve\` get one with a one-time-code secret of its own, whose log is searched too."
  if [ "$failed" != 0 ]; then
    echo
    echo "## Failures"
    echo
    echo '```'
    grep -E -A6 'Failure|FAILED' "$work/tests.txt" | head -60
    grep -E '^fuzz .*crashes 1|ERROR|what\(\)|SUMMARY' "$work/fuzz.log" "$work/fuzz.txt" | head -30
    echo '```'
  fi
} >docs/reliability.md
echo "wrote docs/reliability.md"
exit $failed
