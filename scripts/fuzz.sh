#!/usr/bin/env bash
# Runs every fuzz target of build-asan/fuzz (made by scripts/sanitize.sh) for the given number of
# seconds each (default 30), starting from the seed corpus in fuzz/corpus/<target>. New inputs
# go to build-asan/fuzz-corpus/<target>, crashes to build-asan/fuzz-crashes/. Prints the
# executions and executions per second of each target; fails when a target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_mca_reply fuzz_number_text fuzz_mca_config fuzz_user_table fuzz_nuclide_table
             fuzz_pin_file fuzz_port_map fuzz_qc_settings fuzz_repeat_table)
fi
source scripts/sanitizer-env.sh
mkdir -p build-asan/fuzz-crashes
status=0
for t in "${targets[@]}"; do
    program="build-asan/fuzz/$t"
    if [ ! -x "$program" ]; then
        echo "$t: not built (run scripts/sanitize.sh first)" >&2
        exit 1
    fi
    mkdir -p "build-asan/fuzz-corpus/$t"
    log="build-asan/fuzz-$t.log"
    if "$program" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
        -artifact_prefix="build-asan/fuzz-crashes/$t-" \
        "build-asan/fuzz-corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "$t: $runs executions in $seconds s ($rate exec/s)"
    else
        echo "$t: FAILED, see $log" >&2
        tail -40 "$log" >&2
        status=1
    fi
done
exit $status
