#!/usr/bin/env bash
# Renders the real window into a picture.
#
#   tools/screenshot.sh [--build DIR] [--dark] [--size WxH] [--desktop-scale PERCENT]
#                       [--tray-menu] [--docs | --out FILE]
#   QT_SCALE_FACTOR=2 tools/screenshot.sh ...
#
# The program is built in build-screenshot/ (or taken from --build DIR, a
# configured build folder); your build/ is never touched. The picture goes to
# build-screenshot/screenshot[-dark][-WxH][-scaleN][-PERCENT][-tray-menu].png;
# --docs writes it to docs/ under the same name instead, replacing the tracked
# one, and --out (or KORVANE_SCREENSHOT_OUT) names any other file.
#   --dark        under a dark KDE colour scheme (a dark kdeglobals)
#   --size WxH    the window at that size (default: as it opens, 900 x 950)
#   --desktop-scale PERCENT
#                 the window on a 1920 x 1080 screen whose desktop is set to
#                 that scale (default 100), as the desktop tells it: the font
#                 DPI (Xft.dpi, 144 for 150 %), which the program takes as it is
#   --tray-menu   the whole screen with a panel whose tray holds the
#                 program's icon, right-clicked: its menu open beside the
#                 window (needs trayer and xdotool)
# With QT_SCALE_FACTOR the window is drawn at that scale on a virtual screen
# as many times larger; other Qt variables, such as QT_FONT_DPI for large
# fonts, reach the program as they are.
#
# The window runs under a virtual X display on a temporary HOME whose store
# holds only loopback sites: three served by a small local HTTP server started
# here, one on a port where nothing listens (so one site fails) and one
# disabled. The built-in outside defaults are never requested. Its session
# bus is a private one started here, so that nothing reaches the desktop
# you run this on. Needs: xvfb, x11-utils, imagemagick (import), sqlite3,
# python3, dbus-daemon, and a colour emoji font (fonts-noto-color-emoji) for
# the pictographs on the buttons.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=""
dark=0
size=""
desktop_scale=100
tray_menu=0
to_docs=0
out=${KORVANE_SCREENSHOT_OUT:-}
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --dark) dark=1; shift ;;
    --size) size=$2; shift 2 ;;
    --desktop-scale) desktop_scale=$2; shift 2 ;;
    --tray-menu) tray_menu=1; shift ;;
    --docs) to_docs=1; shift ;;
    --out) out=$2; shift 2 ;;
    -h | --help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "screenshot: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
if [ -n "$size" ] && ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "screenshot: --size takes WIDTHxHEIGHT, not '$size'" >&2
    exit 2
fi
scale=${QT_SCALE_FACTOR:-1}
if ! [[ "$scale" =~ ^[0-9]+([.][0-9]+)?$ ]] || [ "$scale" = 0 ]; then
    echo "screenshot: QT_SCALE_FACTOR must be a positive number, not '$scale'" >&2
    exit 1
fi
if ! [[ "$desktop_scale" =~ ^[1-9][0-9]*$ ]]; then
    echo "screenshot: --desktop-scale takes a percentage, not '$desktop_scale'" >&2
    exit 2
fi
if [ "$desktop_scale" != 100 ]; then
    if [ "$scale" != 1 ]; then
        # Both at once would multiply: neither picture is what a user sees.
        echo "screenshot: --desktop-scale and QT_SCALE_FACTOR do not go together" >&2
        exit 2
    fi
fi
name=screenshot
[ "$dark" = 1 ] && name+=-dark
[ -n "$size" ] && name+=-$size
[ "$scale" != 1 ] && name+=-scale$scale
[ "$desktop_scale" != 100 ] && name+=-$desktop_scale
[ "$tray_menu" = 1 ] && name+=-tray-menu
if [ -z "$out" ]; then
    if [ "$to_docs" = 1 ]; then
        out="$repo/docs/$name.png"
    else
        out="$repo/build-screenshot/$name.png"
    fi
fi
# The window is 900 x 950 at scale 1; the screen grows with the scale. With
# the tray's menu the picture is the whole screen: only as wide as the window
# and the menu beside it need.
if [ "$desktop_scale" != 100 ]; then
    screen=1920x1080
elif [ "$tray_menu" = 1 ]; then
    width=${size%%x*}
    screen=$(awk -v s="$scale" -v w="${width:-900}" \
        'BEGIN { printf "%dx%d", (w + 380) * s + 0.5, 1080 * s + 0.5 }')
else
    screen=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1920 * s + 0.5, 1200 * s + 0.5 }')
fi
settle_seconds=${KORVANE_SCREENSHOT_WAIT:-7} # the banner's ten flashes take 5 s

tools=(Xvfb xprop import sqlite3 python3 dbus-daemon)
[ "$tray_menu" = 1 ] && tools+=(trayer xdotool xwininfo xsetroot)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: '$tool' is missing (apt-get install xvfb x11-utils x11-xserver-utils" \
            "imagemagick sqlite3 python3 dbus-daemon trayer xdotool)" >&2
        exit 1
    fi
done

if [ -z "$build" ]; then
    build="$repo/build-screenshot"
    cmake -S "$repo" -B "$build" -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCHMARKS=OFF \
        >/dev/null
    cmake --build "$build" -j"$(nproc)" --target korvane
fi
program="$build/app/korvane"
if [ ! -x "$program" ]; then
    echo "screenshot: no program at $program" >&2
    exit 1
fi

work=$(mktemp -d)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Two free loopback ports: one for the server, one left without a listener.
read -r port refused_port < <(python3 - <<'EOF'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))
EOF
)

mkdir -p "$work/site" "$work/home/.korvane"
for page in index status shop; do
    echo "<html><body>$page</body></html>" >"$work/site/$page.html"
done
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" \
    >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
    if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2)" \
        2>/dev/null; then
        break
    fi
    sleep 0.1
done

# The store the window opens: the same tables the program creates.
base="http://127.0.0.1:$port"
sqlite3 "$work/home/.korvane/monitor.db" <<EOF
CREATE TABLE websites (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT UNIQUE,
                       enabled INTEGER DEFAULT 1);
CREATE TABLE settings (id INTEGER PRIMARY KEY, beep_duration INTEGER, beep_frequency INTEGER,
                       interval_minutes INTEGER, sound_enabled INTEGER, timeout_seconds INTEGER);
INSERT INTO websites (url, enabled) VALUES
    ('$base/index.html', 1),
    ('$base/status.html', 1),
    ('http://127.0.0.1:$refused_port/api', 1),
    ('$base/shop.html', 1),
    ('http://127.0.0.1:$refused_port/staging', 0);
INSERT INTO settings VALUES (1, 1, 880, 15, 1, 3);
EOF
count=$(sqlite3 "$work/home/.korvane/monitor.db" "SELECT count(*) FROM websites")
if [ "$count" != 5 ]; then
    echo "screenshot: the store was not seeded; not starting the window" >&2
    exit 1
fi

# A dark Plasma scheme (the one the tests use), read by the toolkit's KDE theme.
scheme=()
if [ "$dark" = 1 ]; then
    mkdir -p "$work/home/.config"
    cp "$repo/tests/desktop/dark.kdeglobals" "$work/home/.config/kdeglobals"
    scheme=(XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5)
fi
# The toolkit takes the size of the first window from -geometry.
arguments=()
[ -n "$size" ] && arguments=(-geometry "$size+10+35")

# The desktop's scale as the font DPI, 96 at 100 %: left out, the toolkit
# would take Xvfb's 100 dpi and draw every picture at 104 %.
display=(--xft-dpi $((96 * desktop_scale / 100)) "$screen")
# A factor of 1 is left unset, as on a user's desktop.
scaled=()
[ "$scale" != 1 ] && scaled=(QT_SCALE_FACTOR="$scale")
scene=window
[ "$tray_menu" = 1 ] && scene=tray-menu

mkdir -p "$(dirname "$out")"
# Only loopback is ever asked for: no proxy may take the requests elsewhere.
env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u ALL_PROXY -u all_proxy \
    -u XDG_CONFIG_HOME -u QT_QPA_PLATFORMTHEME -u DBUS_SESSION_BUS_ADDRESS \
    NO_PROXY='*' no_proxy='*' HOME="$work/home" QT_QPA_PLATFORM=xcb "${scaled[@]}" \
    XDG_RUNTIME_DIR="$work" "${scheme[@]}" \
    "$repo/tests/desktop/with_xvfb.sh" "${display[@]}" "$repo/tools/screenshot_scene.sh" \
    "$program" "$work" "$settle_seconds" "$out" "$scene" "${arguments[@]}"

echo "screenshot: wrote $out"
