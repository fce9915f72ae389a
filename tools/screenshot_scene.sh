#!/usr/bin/env bash
# What tools/screenshot.sh runs on its virtual display: a session bus of the
# run's own, the program, left to settle, then the picture.
#
#   screenshot_scene.sh PROGRAM WORK SETTLE_SECONDS OUT window|tray-menu [ARG...]
#
# window     the program's window alone (import -window Korvane)
# tray-menu  a desktop around it: a panel with a tray (trayer, an XEmbed
#            tray) across the top, the program's icon in it, and the menu the
#            program opens when the icon is right-clicked (xdotool), the
#            whole screen in the picture
# ARG... go to the program. Its output goes to WORK/korvane.log.
set -euo pipefail

program=$1
work=$2
settle_seconds=$3
out=$4
scene=$5
shift 5

pids=()
# The program first, the bus it is connected to last.
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

# Waits up to five seconds for a command to succeed.
wait_for() {
    local _
    for _ in $(seq 50); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# "ABS_X ABS_Y WIDTH HEIGHT" of the program's icon in the tray: the window of
# the program's class that the panel holds.
tray_icon_geometry() {
    local panel
    panel=$(xdotool search --classname '^panel$' | head -n1) || return 1
    xwininfo -tree -id "$panel" | awk '
        /\("korvane" "korvane"\)/ {
            split($(NF - 1), size, /[x+]/)
            split($NF, at, /[+]/)
            print at[2], at[3], size[1], size[2]
            found = 1
            exit
        }
        END { exit !found }'
}

# Whether a pop-up menu of the program's is on the screen: a mapped window
# of the root's that asks the window manager to keep out of its way. (The
# icon asks that too, but the panel holds it.)
menu_is_open() {
    local window
    for window in $(xdotool search --onlyvisible --classname '^korvane$'); do
        if xwininfo -id "$window" | grep -q 'Override Redirect State: yes' &&
            xwininfo -children -id "$window" | grep -q 'Parent window id: .*(the root window)'; then
            return 0
        fi
    done
    return 1
}

# The run's own session bus, so that nothing reaches the desktop this runs
# on: the notification about the failing site goes nowhere, and with no
# StatusNotifierWatcher on it the tray, where there is one, is the panel's
# XEmbed tray.
dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=1 \
    >"$work/bus.address" 2>"$work/bus.log" &
pids+=($!)
if ! wait_for test -s "$work/bus.address"; then
    echo "screenshot: the private session bus did not start" >&2
    cat "$work/bus.log" >&2
    exit 1
fi
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS

case "$scene" in
window) ;;
tray-menu)
    # A desktop's colour behind the panel and the window, not X's pattern.
    xsetroot -solid '#5b7083'
    trayer --edge top --align right --widthtype percent --width 100 --height 28 \
        --transparent false >"$work/trayer.log" 2>&1 &
    pids+=($!)
    # The program looks for a tray once, as it starts.
    if ! wait_for xdotool search --classname '^panel$'; then
        echo "screenshot: the tray did not start" >&2
        cat "$work/trayer.log" >&2
        exit 1
    fi
    ;;
*)
    echo "screenshot: unknown scene '$scene'" >&2
    exit 2
    ;;
esac

"$program" "$@" >"$work/korvane.log" 2>&1 &
pids+=($!)
sleep "$settle_seconds"

if [ "$scene" = window ]; then
    import -window Korvane "$out"
    exit 0
fi

if ! read -r x y width height < <(tray_icon_geometry); then
    echo "screenshot: the program put no icon in the tray" >&2
    exit 1
fi
# A right-click near the icon's foot, as a user opens its menu: the menu opens
# at the pointer, below the icon rather than over it. Then the pointer goes
# back up onto the icon so that no entry is drawn highlighted.
xdotool mousemove $((x + width / 2)) $((y + height - 3)) click 3
if ! wait_for menu_is_open; then
    echo "screenshot: no menu opened on the tray icon" >&2
    exit 1
fi
xdotool mousemove $((x + width / 2)) $((y + 2))
sleep 0.5
import -window root "$out"
