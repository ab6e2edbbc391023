#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in the asan build, which the sanitizer suite
# shares) and runs each for SECONDS (default 60) on its seed corpus in
# fuzz/corpus/<target>/, FUZZ_JOBS (default: the number of CPUs) at a time. Prints one
# summary line per target ("fuzz <name> executions <n> coverage <edges> crashes <0|1>")
# and fails when any target crashed; with FUZZ_SUMMARY=FILE the lines also go to FILE.
# A target's own libFuzzer flags (a larger -max_len) are in fuzz/<target>.options.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
JOBS="${FUZZ_JOBS:-$(nproc)}"
names=()
for src in fuzz/fuzz_*.cpp; do names+=("$(basename "$src" .cpp)"); done
bash scripts/build.sh fuzz "${names[@]}" || exit 1
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# run NAME: one target's run; its summary line in $results/NAME.line, 1 in NAME.crashed.
run() {
  local name=$1 f="build/asan/fuzz/$1" seeds="fuzz/corpus/${1#fuzz_}" work out crashed=0
  work=$(mktemp -d)
  out="$results/$name.out"
  # shellcheck disable=SC2046
  "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    $( [ -f "fuzz/$name.options" ] && cat "fuzz/$name.options") \
    -artifact_prefix="$work/" "$work" $( [ -d "$seeds" ] && echo "$seeds") >"$out" 2>&1 || crashed=1
  local execs cov
  execs=$(grep -E '^stat::number_of_executed_units' "$out" | awk '{print $2}')
  cov=$(grep -E '^#[0-9]+' "$out" | tail -1 | sed -nE 's/.*cov: ([0-9]+).*/\1/p')
  echo "fuzz $name executions ${execs:-0} coverage ${cov:-0} crashes $crashed" >"$results/$name.line"
  if [ "$crashed" = 1 ]; then
    mkdir -p build/asan/crashes && cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* build/asan/crashes/ 2>/dev/null
  fi
  rm -rf "$work"
}

echo "-- ${#names[@]} targets, ${SECONDS_EACH}s each, $JOBS at a time"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  run "$name" &
done
wait
status=0
for name in "${names[@]}"; do
  line=$(cat "$results/$name.line" 2>/dev/null || echo "fuzz $name executions 0 coverage 0 crashes 1")
  echo "$line"
  [ -n "${FUZZ_SUMMARY:-}" ] && echo "$line" >>"$FUZZ_SUMMARY"
  if [[ "$line" == *"crashes 1" ]]; then
    status=1
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$results/$name.out" | head -20
  fi
done
exit $status
