#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, with a screen of the given
# size: with_xvfb.sh [--xft-dpi DPI] WIDTHxHEIGHT COMMAND [ARG...]. The server
# picks a free display number itself (-displayfd), so runs in parallel never
# collide. --xft-dpi sets the font DPI a desktop's scale setting gives
# (Xft.dpi in the root window's resources, 144 for 150 %), from which the
# toolkit takes its scale.
set -euo pipefail
xft_dpi=""
if [ "${1:-}" = --xft-dpi ]; then
    xft_dpi=$2
    shift 2
fi
screen=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with_xvfb: Xvfb is missing (apt-get install xvfb)" >&2
    exit 1
fi
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "with_xvfb: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
if [ -n "$xft_dpi" ]; then
    # As xrdb leaves it: "name:<tab>value", one a line.
    xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$xft_dpi")"
fi
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
