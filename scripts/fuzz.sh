#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build, all at once: first over its seed
# corpus (tests/fuzz/<target>/corpus), then over new inputs for SECONDS.
# New inputs go to BUILD/corpus/<target>, crashes to BUILD/crashes/<target>-*;
# a crash fails the run (add the input to the seed corpus with its fix).
# Prints each target's executions per second, corpus size and coverage.
#   scripts/fuzz.sh BUILD SECONDS
set -euo pipefail
build=$1 seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=(key_decoder page_query psf_font text_screen)

mkdir -p "$build/crashes"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  # -rss_limit_mb: a font file may unpack to tens of megabytes, no more.
  "$build/tests/fuzz/${target}_fuzz" "$build/corpus/$target" "$source_dir/tests/fuzz/$target/corpus" \
    -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=1024 -max_len=65536 \
    -timeout=10 -artifact_prefix="$build/crashes/$target-" \
    >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[i]}
  if wait "${pids[i]}"; then result=clean; else result=FAILED status=1; fi
  log="$build/$target.log"
  # The last status line: "#N DONE cov: C ft: F corp: K/S ... exec/s: E".
  done_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$done_line" | grep -oE '[0-9]+' || echo '?')
  corp=$(grep -oE 'corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$done_line" | cut -d' ' -f2 || echo '?')
  execs=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  printf '%-12s %s: %s s, %s exec/s, corpus %s (inputs/bytes), %s edges\n' \
    "$target" "$result" "$seconds" "$execs" "$corp" "$cov"
  if [[ $result == FAILED ]]; then
    tail -n 40 "$log" >&2
    ls "$build/crashes/$target-"* 2>/dev/null >&2 || true
  fi
done
exit "$status"
