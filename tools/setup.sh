#!/usr/bin/env bash
# Installs whatever Debian packages the build, the tests and the program need
# and are not there yet: with apt-get when run as root, through sudo otherwise,
# or, when neither can be used, prints the exact command to run.
#
#   tools/setup.sh          what the Qt 5 build needs
#   tools/setup.sh --qt6    the same, and Qt 6 beside it (-DKORVANE_QT_VERSION=6)
set -euo pipefail

qt6=0
for arg in "$@"; do
    case "$arg" in
        --qt6) qt6=1 ;;
        *) echo "usage: $0 [--qt6]" >&2; exit 2 ;;
    esac
done

packages=(
    cmake g++ make pkg-config
    qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins
    libcurl4-openssl-dev libsqlite3-dev nlohmann-json3-dev libbenchmark-dev
    fonts-noto-color-emoji
    # used by the tests and tools: certificates made at test time, a
    # store written by hand, the screenshot under a virtual display
    openssl sqlite3 xvfb xauth python3
    # packaging checks: validators, .deb tools
    desktop-file-utils appstream dpkg-dev lintian imagemagick
    # formatter and static checks, fuzzing with libFuzzer
    clang clang-format clang-tidy libclang-rt-14-dev
)
if [ "$qt6" -eq 1 ]; then
    # Qt 6 plays sound through PulseAudio built into libqt6multimedia6 (its
    # client library libpulse0); the look test draws with DejaVu Sans.
    packages+=(qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6 libpulse0
        fonts-dejavu-core)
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
