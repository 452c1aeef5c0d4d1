#!/usr/bin/env bash
# Every benchmark run once, as briefly as it can run, so that none stops building or running
# unnoticed: the Google Benchmark programs with a minimal time per benchmark, the timed programs
# at their smallest sizes, startup_bench for one round on an Xvfb display of its own. Figures are
# printed, not judged; a benchmark that fails or crashes fails the run. Build first
# (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

xvfb_pid=
display_file=$(mktemp)
stop() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$display_file"
}
trap stop EXIT

run() {
    local name=${1##*/} start=$SECONDS
    echo "== $name ${*:2}"
    "$@"
    echo "   ($name: $((SECONDS - start)) s)"
}

# Google Benchmark: each benchmark once, for a hundredth of a second (those with a fixed count of
# iterations keep it).
for b in mca_protocol_bench spectrum_poll_bench records_bench qc_bench archive_bench; do
    run "$bin/$b" --benchmark_min_time=0.01
done

# The timed programs at their smallest sizes.
run "$bin/audit_bench" 1000
run "$bin/audit_verify_bench" 1000 1
run "$bin/spectrum_poll_period" 2
run "$bin/archive_sync_bench" 20
run bench/crash_kills.sh 5

# Start-up and idle on an X server of its own (a free display number chosen by the server).
if [ -x "$bin/startup_bench" ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    [ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$display_file")" QT_QPA_PLATFORM=xcb \
        run "$bin/startup_bench" --rounds 1 --idle 1
else
    echo "startup_bench was not built (the XCB damage and XTest libraries are missing)" >&2
    exit 1
fi
echo "Every benchmark ran."
