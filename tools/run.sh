#!/usr/bin/env bash
# Quick start: installs what building and running need and is missing,
# builds the program alone, and starts Korvane. (tools/test.sh installs the
# rest and builds everything.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" run
if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build"
fi
cmake --build "$root/build" -j "$(nproc)" --target korvane
exec "$root/build/app/korvane" "$@"
