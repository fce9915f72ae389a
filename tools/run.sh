#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and starts Korvane.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
exec "$root/build/app/korvane" "$@"
