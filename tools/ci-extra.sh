#!/usr/bin/env bash
# What CI runs after the test suite: the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for
# a short while (FUZZ_SECONDS, 20 by default) over its seeds and its kept
# regression inputs, so that a mended finding that comes back fails CI. Both
# steps run even when the first fails; the exit status is that of the worse.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
failed=()

"$root/tools/sanitize.sh" address || failed+=("sanitizers")

# libFuzzer comes with clang's runtime libraries.
if ! command -v clang++ >/dev/null 2>&1 ||
    ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    packages=(clang libclang-rt-dev)
    echo "Installing: ${packages[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update
        sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}"
    else
        echo "Please run as root: apt-get update && apt-get install -y ${packages[*]}" >&2
        exit 1
    fi
fi
"$root/tools/fuzz.sh" -t "${FUZZ_SECONDS:-20}" -j "$(nproc)" || failed+=("fuzzing")

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
echo "sanitizers and fuzzing passed"
