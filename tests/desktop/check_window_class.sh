#!/usr/bin/env bash
# Starts the program on the X server of with_xvfb.sh and checks that its
# window names the class its desktop file promises (StartupWMClass), so that
# a dock puts the window under its launcher.
#   check_window_class.sh PROGRAM DESKTOP_FILE
set -euo pipefail
program=$1
desktop_file=$2
for tool in xwininfo xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool (apt-get install x11-utils)" >&2; exit 1; }
done
work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

key() { sed -n "s/^$1=//p" "$desktop_file" | head -n1; }
wm_class=$(key StartupWMClass)
[ -n "$wm_class" ] || { echo "no StartupWMClass in $desktop_file"; exit 1; }
[ "$(key SingleMainWindow)" = true ] || { echo "SingleMainWindow is not true"; exit 1; }
[ "$(key Exec)" = "$wm_class" ] ||
    { echo "Exec=$(key Exec) starts a program whose window class is not $wm_class"; exit 1; }

# Started under the name the desktop file gives, as a launcher would.
mkdir -p "$work/home" "$work/bin"
ln -s "$(realpath "$program")" "$work/bin/$(key Exec)"
HOME="$work/home" "$work/bin/$(key Exec)" >"$work/log" 2>&1 &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Korvane": \(/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window named Korvane appeared"; cat "$work/log"; exit 1; }
class=$(xprop -id "$window" WM_CLASS)
echo "$class"
# WM_CLASS(STRING) = "instance", "class"
instance=$(sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\1/p' <<<"$class")
class_name=$(sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p' <<<"$class")
if [ "$instance" != "$wm_class" ] || [ "$class_name" != "$wm_class" ]; then
    echo "window class \"$instance\", \"$class_name\" does not match StartupWMClass=$wm_class"
    exit 1
fi
echo "window class matches the desktop file"
