#!/usr/bin/env bash
# Builds Korvane for Windows (tools/windows/build.sh) and runs every test
# under Wine: a Wine prefix of its own for this run, the offscreen platform,
# and a network namespace with only the loopback, so nothing can leave the
# machine. Then starts korvane.exe from its folder, and installs, starts and
# uninstalls the installer's copy (tests/windows/check_installer.sh). Prints
# CTest's summary; exits non-zero when a test or a check fails.
#
#   tools/windows/test.sh [extra ctest arguments, e.g. -R test_store]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="${KORVANE_WINDOWS_BUILD:-$source_dir/build-windows}"
jobs="${JOBS:-$(nproc)}"

if [ -z "${KORVANE_WINE_SANDBOX:-}" ]; then
    "$here/build.sh" "$build"
    # A network namespace with nothing but the loopback, and a mount
    # namespace for hiding a font (below); as an ordinary user through a
    # user namespace.
    map=()
    [ "$(id -u)" -eq 0 ] || map=(--map-root-user)
    exec unshare --net --mount "${map[@]}" env KORVANE_WINE_SANDBOX=1 "$0" "$@"
fi

start=$SECONDS
ip link set lo up
# Qt's Windows font engine crashes on the colour emoji font that Wine finds
# among the host's fonts; an empty file in its place is simply skipped.
while read -r font; do
    mount --bind /dev/null "$font"
done < <(find /usr/share/fonts /usr/local/share/fonts -name 'NotoColorEmoji*.ttf' 2>/dev/null)

scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Even offscreen, a Windows program's message windows need Wine's display
# driver: a virtual display of its own, on a number the server picks.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$scratch/display")"

wineboot --init >/dev/null 2>&1
wineserver -w
echo "== Wine prefix ready in $((SECONDS - start)) s"

runtime="$(winepath -w "$build/test-runtime" 2>/dev/null)"
export WINEPATH="$runtime"
# Wine hands QT_* variables of the host to Windows programs only when
# spelled WINEQT_*: the offscreen platform, the plugins, messages on stderr.
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_PLUGIN_PATH="$runtime"
export WINEQT_FORCE_STDERR_LOGGING=1
# The offscreen platform of Windows Qt reads fonts from one folder.
WINEQT_QPA_FONTDIR="$(winepath -w /usr/share/fonts/truetype/dejavu 2>/dev/null)"
export WINEQT_QPA_FONTDIR

# A store planted in the Wine profile: the tests must leave it as it is.
profile="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)"
mkdir -p "$profile/.korvane"
planted="$profile/.korvane/monitor.db"
printf 'the user'\''s own store, not for tests\n' >"$planted"
planted_sum="$(sha256sum "$planted")"

# Wine starts the desktop's explorer.exe for the first program that makes a
# window, and explorer.exe keeps that program's standard handles: a test's
# output pipe would stay open after the test and ctest wait for its timeout.
# So a program with a window (Qt's message windows) starts it first, its
# output elsewhere.
wine "$build/tests/windows/test_windows_desktop.exe" -functions </dev/null >/dev/null 2>&1 || true

status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
# What was skipped on Windows, and why.
grep -h '^SKIP   :' "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true

if [ "$(sha256sum "$planted")" != "$planted_sum" ] ||
    [ "$(ls -A "$profile/.korvane")" != "monitor.db" ]; then
    echo "FAILED: the tests changed the store in the Wine profile ($planted)" >&2
    status=1
else
    echo "The store in the Wine profile is untouched."
fi

# The program itself on the virtual display: its store in the Wine profile
# holds loopback sites only (made by the test build of the program, whose
# built-in sites are loopback), it shows its window, sweeps, and ends with 0
# when the window is closed.
rm -rf "$profile/.korvane"
WINEKORVANE_TEST_HOME="$(winepath -w "$profile")" KORVANE_TEST_HOME="$(winepath -w "$profile")" \
    WINEQT_QPA_PLATFORM=offscreen wine "$build/tests/app/korvane_test_app.exe" >/dev/null 2>&1 &
seeder=$!
for _ in $(seq 100); do
    [ -s "$profile/.korvane/monitor.db" ] && break
    sleep 0.1
done
sleep 2
wine taskkill /F /IM korvane_test_app.exe >/dev/null 2>&1 || true
wait "$seeder" 2>/dev/null || true
# As a user starts it: its own folder's DLLs and plugins, not the tests'.
unset WINEQT_QPA_PLATFORM WINEQT_PLUGIN_PATH WINEPATH
# Wine names every DLL it loads, for the check of the folder below.
WINEDEBUG=+loaddll wine "$build/korvane-windows/korvane.exe" >"$scratch/korvane.log" 2>&1 &
program=$!
sleep 8
shot="$build/korvane-wine.png"
if command -v import >/dev/null 2>&1; then
    import -window root "$shot" 2>/dev/null && echo "Screenshot of korvane.exe under Wine: $shot"
fi
wine taskkill /IM korvane.exe >/dev/null 2>&1 || true
program_status=0
wait "$program" || program_status=$?
if [ "$program_status" -eq 0 ] && [ -s "$profile/.korvane/monitor.db" ]; then
    echo "korvane.exe: window shown, closed, exit code 0"
else
    echo "FAILED: korvane.exe under Wine ended with $program_status" >&2
    grep -v ':trace:loaddll:' "$scratch/korvane.log" >&2
    status=1
fi
# The folder holds only what the program loaded: a DLL or plugin it never
# loads is weight in the download and one more file to keep up to date.
unused=()
while read -r dll; do
    loaded_as="Loaded L\"$(winepath -w "$dll" 2>/dev/null | sed 's/\\/\\\\/g')\""
    grep -qiF "$loaded_as" "$scratch/korvane.log" || unused+=("${dll#"$build/korvane-windows/"}")
done < <(find "$build/korvane-windows" -type f -iname '*.dll' | sort)
if [ ${#unused[@]} -eq 0 ]; then
    echo "korvane.exe loaded every DLL and plugin of its folder."
else
    echo "FAILED: korvane.exe never loaded these DLLs of its folder: ${unused[*]}" >&2
    status=1
fi
# The installer and the zip, on the same store of loopback sites.
"$source_dir/tests/windows/check_installer.sh" "$build" "$profile" || status=1
echo "== Wine test run: $((SECONDS - start)) s"
exit "$status"
