#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# then prints, per target, the inputs tried, the coverage reached and the
# crashes found. Exits non-zero when any target found a crash.
#
#   tools/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
#
# -t: seconds per target (default 60, or FUZZ_SECONDS). -j: targets run at
# once (default 1). Targets: import whole_number typed_url site_label
# countdown (default all). The build goes to KORVANE_FUZZ_BUILD (default
# build-fuzz/). What each target learnt is kept in <build>/fuzz-work/<target>
# and grows from run to run; a crash is written to
# <build>/fuzz-artifacts/<target>/ with the log beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
parallel=1
all_targets=(import whole_number typed_url site_label countdown)

while getopts "t:j:h" flag; do
    case $flag in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *)
        sed -n '2,14p' "$0"
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
    [ -f "$root/fuzz/fuzz_$target.cpp" ] || { echo "no fuzz target '$target'" >&2; exit 2; }
done

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is needed: apt-get install clang libclang-rt-dev (or clang-14 libclang-rt-14-dev)" >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    mkdir -p "$build"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKORVANE_BUILD_FUZZERS=ON \
        -DKORVANE_BUILD_BENCHMARKS=OFF >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

export QT_QPA_PLATFORM=offscreen
# One target: fuzz for the time given, writing its log to <artifacts>/fuzz.log.
run_target() {
    local target=$1
    local work="$build/fuzz-work/$target"
    local artifacts="$build/fuzz-artifacts/$target"
    mkdir -p "$work" "$artifacts"
    rm -f "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*
    local inputs=("$work" "$root/fuzz/corpus/$target")
    [ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
    [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
    # The time limit bounds the fuzzing; the outer one only a hang in set-up.
    timeout $((seconds + 120)) "$build/fuzz/fuzz_$target" "${options[@]}" "${inputs[@]}" \
        >"$artifacts/fuzz.log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
    echo "fuzzing $target for ${seconds}s"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

status=0
printf '\n%-14s %12s %10s %10s %8s %8s\n' target executions exec/s coverage features crashes
for target in "${targets[@]}"; do
    artifacts="$build/fuzz-artifacts/$target"
    log="$artifacts/fuzz.log"
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    coverage=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
    features=$({ grep -o 'ft: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
    found=$(find "$artifacts" -maxdepth 1 -type f \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    printf '%-14s %12s %10s %10s %8s %8s\n' "$target" "${executions:-?}" "${rate:-?}" \
        "${coverage:-?}" "${features:-?}" "$found"
    if [ "$found" -gt 0 ] || [ -z "$executions" ]; then
        status=1
    fi
done
for target in "${targets[@]}"; do
    artifacts="$build/fuzz-artifacts/$target"
    for file in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
        [ -f "$file" ] || continue
        echo
        echo "$target found $file:"
        { grep -E -A1 'property failed|ERROR: |runtime error' "$artifacts/fuzz.log" || true; } | head -4
        echo "replay: QT_QPA_PLATFORM=offscreen $build/fuzz/fuzz_$target $file"
    done
    if [ -z "$(sed -n 's/^stat::number_of_executed_units: *//p' "$artifacts/fuzz.log")" ] &&
        ! ls "$artifacts"/crash-* >/dev/null 2>&1; then
        echo
        echo "$target did not run to its end; the end of its log:"
        tail -20 "$artifacts/fuzz.log"
    fi
done
exit $status
