#!/usr/bin/env bash
# Installs the Debian packages that are not there yet: with apt-get when run
# as root, through sudo otherwise, or, when neither can be used, prints the
# exact command to run.
#
#   tools/setup.sh run    what building and running the program needs
#   tools/setup.sh        that and what the tests, checks and tools need
set -euo pipefail

# Building and running: compilers, Qt, libcurl, SQLite, nlohmann-json, and
# the colour emoji font for the pictographs on the buttons.
run_packages=(
    cmake g++ make pkg-config
    qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins
    libcurl4-openssl-dev libsqlite3-dev nlohmann-json3-dev
    fonts-noto-color-emoji
)
test_packages=(
    libbenchmark-dev
    # used by the tests and tools: certificates made at test time, a
    # store written by hand, the window under a virtual display
    openssl sqlite3 xvfb xauth x11-utils python3
    # the tone recorded from a sound server of the test's own; a private
    # session bus for the desktop notification; the window's urgency read
    # from the X server
    pulseaudio pulseaudio-utils dbus-daemon libxcb1-dev
    # packaging checks: validators, .deb tools
    desktop-file-utils appstream dpkg-dev lintian imagemagick
    # formatter and static checks, fuzzing with libFuzzer
    clang clang-format clang-tidy libclang-rt-14-dev
)

case "${1:-all}" in
run) packages=("${run_packages[@]}") ;;
all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: tools/setup.sh [run]" >&2
    exit 2
    ;;
esac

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
