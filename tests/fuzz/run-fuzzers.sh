#!/usr/bin/env bash
# Runs each fuzz target of a KX_FUZZ build for a bounded time, starting from its seed corpus
# in tests/fuzz/corpus/<target>/, and reports the executions of each and any crash.
#   run-fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
# New inputs go to BUILD_DIR/fuzz-corpus/<target>/ (the seeds in the tree stay as they are);
# a crashing input goes to BUILD_DIR/fuzz-artifacts/<target>/, where only those of this run count.
# Exits 1 if any target failed.
set -uo pipefail

build=$(cd "$1" && pwd)
seconds=$2
seeds=$(cd "$(dirname "$0")/corpus" && pwd)
targets=(settings_load read_int programs net_codec)

failed=0
summary=()
run_start="$build/fuzz-run-start"
touch "$run_start"
for target in "${targets[@]}"; do
  binary="$build/tests/fuzz/kx_fuzz_$target"
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$corpus" "$artifacts"
  echo "fuzzing $target for ${seconds}s (log: $log)"
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1024 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds/$target" \
            >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$artifacts" -type f -newer "$run_start" | wc -l)
  line="$target: ${runs:-?} executions, $(find "$corpus" -type f | wc -l) inputs in the corpus"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    line="$line, FAILED (status $status, $crashes crashing inputs in $artifacts)"
    grep -E -A12 '^==[0-9]+==ERROR|fuzz check failed|runtime error|^SUMMARY|Test unit written' "$log" | head -60
  else
    line="$line, no crash"
  fi
  summary+=("$line")
done

echo
echo "fuzzing summary:"
printf '  %s\n' "${summary[@]}"
exit $failed
