#!/usr/bin/env bash
# The layering rule, the formatter check and clang-tidy over the program's own
# sources. Fails on a widget include below the window, on unformatted code and
# on any clang-tidy finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-lint}
cd "$root"

"$root/tools/check_layers.sh"

mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v '^build')
echo "clang-format: checking ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKORVANE_BUILD_BENCHMARKS=OFF \
    -DKORVANE_BUILD_TESTS=OFF >/dev/null
# clang-tidy reads the generated moc files too; make them first.
cmake --build "$build" -j "$(nproc)" >/dev/null
mapfile -t product < <(git ls-files 'app/*.cpp' 'compat/*.cpp' 'monitor/*.cpp' 'storage/*.cpp' 'ui/*.cpp' 'tone/*.cpp' \
    'session/*.cpp' 'gui/*.cpp' |
    grep -v -E '_(windows|macos)\.cpp$')
echo "clang-tidy: checking ${#product[@]} files"
printf '%s\n' "${product[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$build" 2>/dev/null
echo "lint passed"
