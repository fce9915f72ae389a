#!/usr/bin/env bash
# Installs the Debian packages that are not there yet: with apt-get when run
# as root, through sudo otherwise, or, when neither can be used, prints the
# exact command to run.
#
#   tools/setup.sh run    what building and running the program needs
#   tools/setup.sh        that and what the tests, checks and tools need
#   --qt6                 with either: Qt 6 beside Qt 5 (-DKORVANE_QT_VERSION=6)
set -euo pipefail

set_name=all
qt6=0
for arg in "$@"; do
    case "$arg" in
    run) set_name=run ;;
    --qt6) qt6=1 ;;
    *)
        echo "usage: tools/setup.sh [run] [--qt6]" >&2
        exit 2
        ;;
    esac
done

# Building and running: compilers, Qt with its Wayland platform plugin,
# libcurl, SQLite, nlohmann-json, the colour emoji font for the pictographs on
# the buttons, xdg-open for "Open Database Folder", and libxcb for the
# window's urgency and the launcher's start-up on X11.
run_packages=(
    cmake g++ make pkg-config
    qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins qtwayland5
    libcurl4-openssl-dev libsqlite3-dev nlohmann-json3-dev
    fonts-noto-color-emoji xdg-utils libxcb1-dev
    # Qt Linguist's tools for the program's catalogues; Qt's own translations
    qttools5-dev qttools5-dev-tools qttranslations5-l10n
)
test_packages=(
    libbenchmark-dev
    # used by the tests and tools: certificates made at test time, a
    # store written by hand, the window under a virtual display and on a
    # headless Wayland compositor
    openssl sqlite3 xvfb xauth x11-utils weston python3
    # the tone recorded from a sound server of the test's own; a private
    # session bus for the desktop notification and the tray, and on it the
    # accessibility bus and its registry for the screen reader's view
    pulseaudio pulseaudio-utils dbus-daemon at-spi2-core
    # packaging checks: validators, .deb tools
    desktop-file-utils appstream dpkg-dev lintian imagemagick
    # the screenshots: a desktop's colour, a panel with an XEmbed tray, a
    # right-click on the program's icon in it
    x11-xserver-utils trayer xdotool
    # formatter and static checks, fuzzing with libFuzzer
    clang clang-format clang-tidy libclang-rt-14-dev
)
if [ "$qt6" -eq 1 ]; then
    # Qt 6 plays sound through PulseAudio built into libqt6multimedia6 (its
    # client library libpulse0); the look test draws with DejaVu Sans.
    run_packages+=(qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6 libpulse0
        qt6-wayland qt6-tools-dev qt6-l10n-tools qt6-translations-l10n)
    test_packages+=(fonts-dejavu-core)
fi

if [ "$set_name" = run ]; then
    packages=("${run_packages[@]}")
else
    packages=("${run_packages[@]}" "${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
else
    echo "Please run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
