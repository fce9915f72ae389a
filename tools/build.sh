#!/usr/bin/env bash
# Configures and builds into build/ (program, tests and benchmarks), or into
# KORVANE_BUILD_DIR; arguments go to CMake (-DKORVANE_QT_VERSION=6 for Qt 6).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD_DIR:-$root/build}
setup=()
[[ " $* " == *" -DKORVANE_QT_VERSION=6 "* ]] && setup=(--qt6)
"$root/tools/setup.sh" "${setup[@]}"
# CI holds the code to a warning-free build.
extra=()
[ "${CI:-}" = true ] && extra+=(-DKORVANE_WERROR=ON)
cmake -S "$root" -B "$build" "${extra[@]}" "$@"
cmake --build "$build" -j "$(nproc)"
