#!/usr/bin/env bash
# Starts the program on a headless Weston of its own and checks that its
# window gives the app id its desktop file promises (the file's name without
# ".desktop"), so that a Wayland dock puts the window under its launcher. The
# app id is read from the client's own protocol log (WAYLAND_DEBUG=client).
#   check_wayland_app_id.sh PROGRAM DESKTOP_FILE
# Exits 77 (skipped) where Weston is not installed.
set -euo pipefail
program=$1
desktop_file=$2
if ! command -v weston >/dev/null 2>&1; then
    echo "weston is missing (apt-get install weston): skipped"
    exit 77
fi
work=$(mktemp -d)
weston_pid=""
pid=""
cleanup() {
    for process in "$pid" "$weston_pid"; do
        if [ -n "$process" ]; then
            kill "$process" 2>/dev/null || true
            wait "$process" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A runtime folder and a socket name of this run's own, so that runs in
# parallel (or a desktop's own compositor) never meet.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="korvane-test-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "weston did not start"
    cat "$work/weston.log"
    exit 1
fi

expected=$(basename "$desktop_file" .desktop)
# A store of its own, filled with the test build's loopback sites.
mkdir -p "$work/home"
HOME="$work/home" KORVANE_TEST_HOME="$work/home" WAYLAND_DISPLAY="$socket" \
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client DISPLAY='' \
    "$program" >"$work/log" 2>&1 &
pid=$!
app_id=""
for _ in $(seq 150); do
    # [1234567.890]  -> xdg_toplevel@23.set_app_id("org.example.App")
    app_id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$work/log" | tail -n1)
    [ -n "$app_id" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$app_id" ]; then
    echo "the program gave Weston no app id"
    grep -v '^\[' "$work/log" | tail -n 20
    exit 1
fi
echo "app id: $app_id"
if [ "$app_id" != "$expected" ]; then
    echo "app id \"$app_id\" does not match the desktop file $expected.desktop"
    exit 1
fi
echo "app id matches the desktop file"
