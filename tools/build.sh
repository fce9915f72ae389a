#!/usr/bin/env bash
# Configures and builds into build/ (program, tests and benchmarks).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" "$@"
cmake --build "$root/build" -j "$(nproc)"
