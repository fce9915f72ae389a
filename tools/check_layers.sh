#!/usr/bin/env bash
# The layering rule: only gui/ (the window) and app/ (the program) may
# include the window's headers or a Qt Widgets header. The tone (tone/) has
# the desktop's beep handed in by the window, and compat/, where Qt 5 and
# Qt 6 differ, is held to it too: its files go into the library that uses
# them, and the window's one (high_dpi.h) needs no widget either.
# The libraries below the window include none of each other's headers; the
# one above them, the monitor's state in session/, may include those of
# monitor/ and storage/ (and compat/), and nothing of ui/, gui/ or app/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The Qt Widgets headers, by name, from the Qt the build uses.
widgets_dir=""
for qmake in qmake qmake-qt5 qmake6; do
    if command -v "$qmake" >/dev/null 2>&1; then
        headers=$("$qmake" -query QT_INSTALL_HEADERS 2>/dev/null || true)
        if [[ -n "$headers" && -d "$headers/QtWidgets" ]]; then
            widgets_dir="$headers/QtWidgets"
            break
        fi
    fi
done
if [[ -z "$widgets_dir" ]]; then
    widgets_dir=$(find /usr/include /usr/local/include -maxdepth 3 -type d -name QtWidgets \
        2>/dev/null | head -n 1)
fi
if [[ -z "$widgets_dir" ]]; then
    echo "check_layers: Qt Widgets headers not found" >&2
    exit 1
fi
mapfile -t widget_headers < <(find "$widgets_dir" -maxdepth 1 -type f -name 'Q*' ! -name '*.h' \
    -printf '%f\n')
if ((${#widget_headers[@]} < 50)); then
    echo "check_layers: too few Qt Widgets headers in $widgets_dir" >&2
    exit 1
fi
widget_pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets(/[^>]*)?|$(
    IFS='|'
    echo "${widget_headers[*]}"
))>"
window_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"(gui|app)/'

mapfile -t lower < <(git ls-files 'monitor/*.cpp' 'monitor/*.h' 'storage/*.cpp' 'storage/*.h' \
    'ui/*.cpp' 'ui/*.h' 'tone/*.cpp' 'tone/*.h' 'compat/*.cpp' 'compat/*.h' \
    'session/*.cpp' 'session/*.h' 'config/*.h')
failed=0
for file in "${lower[@]}"; do
    if grep -n -E "$window_pattern" "$file" | sed "s|^|$file:|" | grep .; then
        failed=1
    fi
    if grep -n -E "$widget_pattern" "$file" | sed "s|^|$file:|" | grep .; then
        failed=1
    fi
done
if ((failed)); then
    echo "check_layers: the lines above include the window or a widget header outside" \
        "gui/ and app/; move the file into gui/" >&2
    exit 1
fi

# Each widget-free library stands on its own: its files include the
# project's headers only from their own folder and from compat/; session/
# also from the libraries below it, monitor/ and storage/.
for file in "${lower[@]}"; do
    folder=${file%%/*}
    [[ "$folder" == compat ]] && continue
    allowed=$folder
    [[ "$folder" == session ]] && allowed="(session|monitor|storage)"
    if grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|gui|config|monitor|storage|ui|tone|session)/' "$file" |
        grep -v -E "#[[:space:]]*include[[:space:]]*\"$allowed/" | sed "s|^|$file:|" | grep .; then
        failed=1
    fi
done
if ((failed)); then
    echo "check_layers: the lines above reach from one widget-free library into another;" \
        "move the borrowed piece into the library that uses it" >&2
    exit 1
fi
# The window is one view below the program: nothing in gui/ includes app/.
mapfile -t window_files < <(git ls-files 'gui/*.cpp' 'gui/*.h')
for file in "${window_files[@]}"; do
    if grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' "$file" | sed "s|^|$file:|" | grep .; then
        failed=1
    fi
done
if ((failed)); then
    echo "check_layers: the lines above reach from the window up into the program (app/);" \
        "move the piece below the window" >&2
    exit 1
fi
echo "check_layers: ${#lower[@]} widget-free files include no window, widget or other library header"
