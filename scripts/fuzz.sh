#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60)
# on its seed corpus in fuzz/corpus/<target>/. Prints one summary line per target
# ("fuzz <name> executions <n> coverage <edges> crashes <0|1>") and fails when any
# target crashed; with FUZZ_SUMMARY=FILE the lines also go to FILE. A target's own
# libFuzzer flags (a larger -max_len) are in fuzz/<target>.options.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
bash scripts/build.sh fuzz || exit 1
status=0
for f in build/fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] && [ -f "$f" ] || continue
  name=$(basename "$f")
  seeds="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  out=$(mktemp)
  echo "-- $name (${SECONDS_EACH}s)"
  crashed=0
  # shellcheck disable=SC2046
  "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    $( [ -f "fuzz/$name.options" ] && cat "fuzz/$name.options") \
    -artifact_prefix="$work/" "$work" $( [ -d "$seeds" ] && echo "$seeds") >"$out" 2>&1 || crashed=1
  execs=$(grep -E '^stat::number_of_executed_units' "$out" | awk '{print $2}')
  cov=$(grep -E '^#[0-9]+' "$out" | tail -1 | sed -nE 's/.*cov: ([0-9]+).*/\1/p')
  line="fuzz $name executions ${execs:-0} coverage ${cov:-0} crashes $crashed"
  echo "$line"
  [ -n "${FUZZ_SUMMARY:-}" ] && echo "$line" >>"$FUZZ_SUMMARY"
  if [ "$crashed" = 1 ]; then
    status=1
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$out" | head -20
    mkdir -p build/fuzz/crashes && cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* build/fuzz/crashes/ 2>/dev/null
  fi
  rm -rf "$work" "$out"
done
exit $status
