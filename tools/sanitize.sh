#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# whole test suite; builds with ThreadSanitizer and runs the tests of the
# workers (the monitor worker and the window that starts it and the manual
# check). Exits non-zero at the first build or test that fails.
#
#   tools/sanitize.sh [address] [thread] [memcheck]   (address and thread when
#                                                      none is named)
#
# memcheck builds without sanitizers and runs every test program under
# valgrind memcheck (slow: minutes, not seconds).
#
# Build folders: KORVANE_ASAN_BUILD (default build-asan/), KORVANE_TSAN_BUILD
# (default build-tsan/) and KORVANE_MEMCHECK_BUILD (default build-memcheck/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
supp="$root/tools/sanitizers"
jobs=$(nproc)
ctest_jobs=$((jobs < 8 ? jobs : 8))
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(address thread)

"$root/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen

configure_and_build() {
    local build=$1 kind=$2
    shift 2
    mkdir -p "$build"
    cmake -S "$root" -B "$build" -DKORVANE_SANITIZE="$kind" -DKORVANE_BUILD_BENCHMARKS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; return 1; }
    cmake --build "$build" -j "$jobs" "$@"
}

for kind in "${kinds[@]}"; do
    case $kind in
    address)
        build=${KORVANE_ASAN_BUILD:-$root/build-asan}
        echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite but the tone as heard ($build)"
        configure_and_build "$build" address
        # Not the tone as heard: its output holds 40 ms, which the sanitizers'
        # slowdown can run dry, so what it measures is the slowdown. The
        # plain suite runs it; its generator's pieces run here in test_tone.
        ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1 \
            LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$ctest_jobs" \
            -E '^test_tone_pulse$'
        ;;
    thread)
        build=${KORVANE_TSAN_BUILD:-$root/build-tsan}
        echo "== ThreadSanitizer: the worker tests ($build)"
        configure_and_build "$build" thread --target test_korvane_thread test_monitor_session test_shell
        TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4" \
            ctest --test-dir "$build" --output-on-failure --no-tests=error \
            -R '^(test_korvane_thread|test_monitor_session|test_shell)$'
        ;;
    memcheck)
        build=${KORVANE_MEMCHECK_BUILD:-$root/build-memcheck}
        echo "== valgrind memcheck: whole suite ($build)"
        command -v valgrind >/dev/null 2>&1 || { echo "valgrind is needed: apt-get install valgrind" >&2; exit 1; }
        configure_and_build "$build" ""
        python3 "$supp/memcheck.py" "$build" "$supp/valgrind.supp"
        ;;
    *)
        echo "unknown check '$kind': address, thread or memcheck" >&2
        exit 2
        ;;
    esac
done
echo "sanitizer runs passed: ${kinds[*]}"
