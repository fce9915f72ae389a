#!/usr/bin/env bash
# Installs what is missing (tools/setup.sh: the packages of tools/run.sh and
# those of the tests and tools, with Qt 6 beside Qt 5), builds, and runs every
# test, headless: the Qt 5 suite in build/, then the Qt 6 suite in build6/
# (which also compares the window's look with the Qt 5 build's).
#
#   tools/test.sh           both
#   tools/test.sh --qt5     only the Qt 5 suite
#   tools/test.sh --qt6     only the Qt 6 suite
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
versions=(5 6)
case "${1:-}" in
    "") ;;
    --qt5) versions=(5) ;;
    --qt6) versions=(6) ;;
    *) echo "usage: $0 [--qt5|--qt6]" >&2; exit 2 ;;
esac
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
export QT_QPA_PLATFORM=offscreen
# Each suite runs whatever the other did; the worse status is the result, so
# a failing Qt 5 suite does not hide what Qt 6 would say.
worst=0
for version in "${versions[@]}"; do
    status=0
    if [ "$version" = 5 ]; then
        # Named here, not left to build.sh: a KORVANE_BUILD_DIR the caller
        # exported would build elsewhere while build/ is tested.
        KORVANE_BUILD_DIR="$root/build" "$root/tools/build.sh" || status=$?
        if [ "$status" -eq 0 ]; then
            ctest --test-dir "$root/build" --output-on-failure -j "$jobs" || status=$?
        fi
    else
        # The look test reuses the Qt 5 build when there is one.
        qt5=()
        [ -f "$root/build/CMakeCache.txt" ] && qt5=(-DKORVANE_QT5_BUILD_DIR="$root/build")
        KORVANE_BUILD_DIR="$root/build6" "$root/tools/build.sh" -DKORVANE_QT_VERSION=6 "${qt5[@]}" ||
            status=$?
        if [ "$status" -eq 0 ]; then
            ctest --test-dir "$root/build6" --output-on-failure -j "$jobs" || status=$?
        fi
    fi
    if [ "$status" -ne 0 ]; then
        echo "test.sh: the Qt $version suite failed (status $status)" >&2
        [ "$status" -gt "$worst" ] && worst=$status
    fi
done
exit "$worst"
