#!/usr/bin/env bash
# Configures and builds into build/ (program, tests and benchmarks).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
# CI holds the code to a warning-free build.
extra=()
[ "${CI:-}" = true ] && extra+=(-DKORVANE_WERROR=ON)
cmake -S "$root" -B "$root/build" "${extra[@]}" "$@"
cmake --build "$root/build" -j "$(nproc)"
