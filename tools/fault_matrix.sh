#!/usr/bin/env bash
# Runs the fault matrix (tests/faults) and prints one table: fault, behaviour,
# lost bytes, time, memory. The load figures are larger than in CI.
#
#   tools/fault_matrix.sh [--build DIR] [--load SITES:RESULTS]... [--restarts N]
#                         [--only http|store|settings|load|close|truth] [--truth MINUTES] [--doc]
#
#   --build DIR   build folder (default: build); configured and built as needed
#   --load S:R    one load run with S sites and R results (repeatable;
#                 default 1000:10000, 4 to 6 minutes: 20 to 40 ms a result)
#   --restarts N  worker restarts of the load group (default 1000, about
#                 2 minutes: 0.1 s a restart)
#   --only GROUP  run one group only (repeatable)
#   --truth M     the truth test on fresh random seeds for M minutes (alone,
#                 unless groups are named with --only); without it the truth
#                 group runs the suite's fixed seeds
#   --doc         also write the table to docs/fault-matrix.md
#
# The default run takes about 7 to 10 minutes (HTTP 20 s, store 20 s,
# settings 40 s, then the load group); a quick one, about 1.5 minutes:
#   tools/fault_matrix.sh --load 100:500 --restarts 50
#
# As root, with unshare and ip at hand, everything runs in a network
# namespace of its own that has nothing but the loopback, so no packet can
# leave the machine whatever a case did. The store group then runs the
# program as the user nobody, for whom read-only means read-only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
loads=()
restarts=1000
groups=()
write_doc=0
truth_minutes=
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --load) loads+=("$2"); shift 2 ;;
    --restarts) restarts="$2"; shift 2 ;;
    --only) groups+=("$2"); shift 2 ;;
    --truth) truth_minutes="$2"; shift 2 ;;
    --doc) write_doc=1; shift ;;
    -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
    *) echo "fault_matrix.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ ${#loads[@]} -gt 0 ] || loads=(1000:10000)
if [ -n "$truth_minutes" ] && [ ${#groups[@]} -eq 0 ]; then
    groups=(truth)
fi
[ ${#groups[@]} -gt 0 ] || groups=(http store settings load close truth)

wanted() {
    local g
    for g in "${groups[@]}"; do [ "$g" = "$1" ] && return 0; done
    return 1
}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DKORVANE_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target test_fault_http test_fault_store \
    test_fault_settings test_fault_load test_fault_close test_fault_truth >/dev/null

faults="$build/tests/faults"
report=$(mktemp)
log=$(mktemp)
trap 'rm -f "$report" "$log"' EXIT

# The environment CTest gives every test.
export QT_QPA_PLATFORM=offscreen NO_PROXY='*' no_proxy='*'
export http_proxy= https_proxy= HTTP_PROXY= HTTPS_PROXY= ALL_PROXY= all_proxy=
export KORVANE_FAULT_REPORT="$report"
# The long load runs go past QtTest's five minutes per test function.
export QTEST_FUNCTION_TIMEOUT=86400000

isolated=0
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    isolated=1
fi

failed=0
run() { # name, then the test command
    local name=$1
    shift
    local started=$SECONDS
    local status=0
    if [ "$isolated" -eq 1 ]; then
        unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@" >"$log" 2>&1 || status=$?
    else
        "$@" >"$log" 2>&1 || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "== $name FAILED (exit $status):" >&2
        grep -E '^(FAIL!|   |QFATAL)' "$log" >&2 || tail -20 "$log" >&2
    fi
    echo "ran $name in $((SECONDS - started)) s" >&2
}

wanted http && run http "$faults/test_fault_http"
wanted store && run store "$faults/test_fault_store"
wanted settings && run settings "$faults/test_fault_settings"
if wanted load; then
    for load in "${loads[@]}"; do
        KORVANE_FAULT_LOAD_SITES=${load%%:*} KORVANE_FAULT_LOAD_RESULTS=${load##*:} \
            run "load $load" "$faults/test_fault_load" flapping_results_keep_memory_flat
    done
    KORVANE_FAULT_LOAD_SITES=1000 KORVANE_FAULT_RESTARTS=$restarts \
        run "restarts" "$faults/test_fault_load" restarts_leave_no_thread_behind
fi

wanted close && run close "$faults/test_fault_close"
if wanted truth; then
    if [ -n "$truth_minutes" ]; then
        KORVANE_TRUTH_SECONDS=$((truth_minutes * 60)) \
            run "truth, $truth_minutes min" "$faults/test_fault_truth" long_run
    else
        run truth "$faults/test_fault_truth"
    fi
fi

table() {
    echo "| Group | Fault | Behaviour | Lost | Time | Memory / CPU |"
    echo "|---|---|---|---|---|---|"
    # A literal "|" in a field would split the column.
    sed -e 's/|/\\|/g' -e 's/\t/ | /g' -e 's/^/| /' -e 's/$/ |/' "$report"
}

table
if [ "$write_doc" -eq 1 ]; then
    {
        echo "# Fault matrix"
        echo
        echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC') with $(nproc) cores" \
            "($(uname -sr)); written by \`tools/fault_matrix.sh --doc\`."
        echo "Load runs (sites:results): ${loads[*]}; worker restarts: $restarts."
        if [ "$isolated" -eq 1 ]; then
            echo "Every group ran in a network namespace with nothing but the loopback."
        fi
        echo
        echo "Lost is what the store no longer held of what had been committed before the fault,"
        echo "or whether the store file changed at all. Memory is the resident set (VmRSS) after"
        echo "the case against before it, and the peak (VmHWM) reached meanwhile."
        echo
        table
    } >"$root/docs/fault-matrix.md"
    echo "wrote docs/fault-matrix.md" >&2
fi
exit "$failed"
