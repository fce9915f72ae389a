#!/usr/bin/env bash
# Runs a Windows test program under Wine as on a desktop set to a scale: the
# DPI (LogPixels in HKCU\Control Panel\Desktop, 144 for 150 %) in a copy of
# the run's Wine prefix of its own, the windows platform instead of the
# offscreen one, on a virtual screen of the given size.
#   with_log_pixels.sh DPI WIDTHxHEIGHT PROGRAM [ARG...]
# Needs the Wine prefix that tools/windows/test.sh sets up (WINEPREFIX).
set -euo pipefail
dpi=$1
screen=$2
shift 2
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
    echo "with_log_pixels: no Wine prefix (run through tools/windows/test.sh)" >&2
    exit 1
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work=$(mktemp -d)
cleanup() {
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -a "$WINEPREFIX" "$work/prefix"
export WINEPREFIX="$work/prefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# The setting is read when the prefix's server starts: end the one reg used.
wineserver -k 2>/dev/null || true
wineserver -w
export WINEQT_QPA_PLATFORM=windows
"$here/../desktop/with_xvfb.sh" "$screen" wine "$@"
