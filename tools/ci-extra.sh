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

# libFuzzer comes with clang's runtime libraries, which the set-up installs.
"$root/tools/setup.sh"
"$root/tools/fuzz.sh" -t "${FUZZ_SECONDS:-20}" -j "$(nproc)" || failed+=("fuzzing")

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
echo "sanitizers and fuzzing passed"
