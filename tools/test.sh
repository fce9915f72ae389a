#!/usr/bin/env bash
# Installs what is missing (tools/setup.sh: the packages of tools/run.sh and
# those of the tests and tools), builds everything, and runs every test,
# headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))"
