#!/usr/bin/env bash
# Cross-builds korvane.exe and the tests for 64-bit Windows with the toolchain
# of tools/windows/toolchain.sh, then lays out a folder that runs as it is
# (the program, the DLLs and the Qt plugins it loads) and packs it twice: an
# installer (NSIS, tools/windows/installer.nsi) and a portable zip.
#
#   tools/windows/build.sh [build folder] [extra CMake arguments...]
#
# The build folder defaults to build-windows; in it the runnable folder is
# korvane-windows, beside korvane-<version>-setup.exe and
# korvane-<version>-windows-x64.zip.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="${1:-$source_dir/build-windows}"
shift || true
toolchain="${KORVANE_WINDOWS_TOOLCHAIN:-$HOME/.cache/korvane/mingw-w64-qt5}"
sysroot="$toolchain/sysroot"
jobs="${JOBS:-$(nproc)}"
host=x86_64-w64-mingw32

if [ ! -e "$toolchain/stamps/complete" ]; then
    echo "No Windows toolchain in $toolchain: run tools/windows/toolchain.sh first" >&2
    exit 1
fi
if ! command -v makensis >/dev/null 2>&1; then
    echo "No makensis for the installer: run tools/windows/toolchain.sh (it installs nsis)" >&2
    exit 1
fi

start=$SECONDS
cmake -S "$source_dir" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/WindowsToolchain.cmake" \
    -DKORVANE_WINDOWS_TOOLCHAIN="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DKORVANE_BUILD_BENCHMARKS=OFF \
    "$@"
cmake --build "$build" -j"$jobs"
echo "== built in $((SECONDS - start)) s"

# Where the DLLs come from: the toolchain, then mingw-w64's own runtime.
dll_dirs=(
    "$sysroot/bin"
    "$(dirname "$($host-gcc-posix -print-libgcc-file-name)")"
    "/usr/$host/lib"
)
# Windows' own DLLs are not shipped.
find_dll() {
    local name="$1" dir
    for dir in "${dll_dirs[@]}"; do
        if [ -e "$dir/$name" ]; then
            echo "$dir/$name"
            return
        fi
    done
}

# Copies into `folder` every DLL that the given binaries load, and what those
# load in turn.
copy_dlls() {
    local folder="$1"
    shift
    local -a queue=("$@")
    local binary name path
    while [ ${#queue[@]} -gt 0 ]; do
        binary="${queue[0]}"
        queue=("${queue[@]:1}")
        while read -r name; do
            [ -e "$folder/$name" ] && continue
            path="$(find_dll "$name")"
            [ -n "$path" ] || continue
            cp "$path" "$folder/"
            # Debian's mingw runtime DLLs carry their debug sections.
            $host-strip --strip-debug "$folder/$name"
            queue+=("$folder/$name")
        done < <($host-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
    done
}

# Copies the given Qt plugins into `folder`.
copy_plugins() {
    local folder="$1" plugin
    shift
    for plugin in "$@"; do
        mkdir -p "$folder/$(dirname "$plugin")"
        cp "$sysroot/plugins/$plugin" "$folder/$plugin"
    done
}

layout="$build/korvane-windows"
rm -rf "$layout"
mkdir -p "$layout"
cp "$build/app/korvane.exe" "$layout/"
# The plugins the program loads: the Windows platform and its style, and the
# icon reader. Its tone is the system beep, so neither Qt Multimedia nor its
# audio plugin goes with it.
copy_plugins "$layout" platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll
# libcurl, which the program loads at its first sweep instead of linking it.
cp "$(find_dll libcurl-4.dll)" "$layout/"
mapfile -t loaded < <(find "$layout" -name '*.exe' -o -name '*.dll')
copy_dlls "$layout" "${loaded[@]}"
# Qt's own texts (its standard buttons and dialogs) in the languages the
# program speaks; its own are inside korvane.exe. The toolchain's Qt has no
# catalogues, and a .qm is the same on every system: the build machine's go
# (qttranslations5-l10n), qtbase's alone, which the program looks for in
# translations/ beside it.
for ts in "$source_dir"/translations/korvane_*.ts; do
    language="$(basename "$ts" .ts)"
    qm="/usr/share/qt5/translations/qtbase_${language#korvane_}.qm"
    if [ -e "$qm" ]; then
        mkdir -p "$layout/translations"
        cp "$qm" "$layout/translations/"
    fi
done

# The tests run beside the same DLLs and those they need besides: the
# offscreen platform for headless runs and the audio output of the tone's
# tests. One folder they all find on the path.
runtime="$build/test-runtime"
rm -rf "$runtime"
cp -r "$layout" "$runtime"
rm "$runtime/korvane.exe"
copy_plugins "$runtime" platforms/qoffscreen.dll audio/qtaudio_windows.dll
mapfile -t tests < <(find "$build/tests" -name '*.exe' -o -name '*.dll')
mapfile -t -O "${#tests[@]}" tests < <(find "$runtime" -name '*.dll')
copy_dlls "$runtime" "${tests[@]}"

echo "Runnable folder: $layout ($(du -sh "$layout" | cut -f1))"

# The installer: what to install and, in the reverse order, what to remove.
version="$(sed -n 's/^!define KORVANE_VERSION "\(.*\)"$/\1/p' "$build/korvane-setup.nsh")"
lists="$build/installer"
rm -rf "$lists"
mkdir -p "$lists"
mapfile -t files < <(cd "$layout" && find . -type f | sed 's|^\./||' | sort)
mapfile -t folders < <(cd "$layout" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r)
{
    for file in "${files[@]}"; do
        folder="$(dirname "$file")"
        [ "$folder" = . ] && folder="" || folder="\\${folder//\//\\}"
        echo "SetOutPath \"\$INSTDIR$folder\""
        echo "File \"$layout/$file\""
    done
} >"$lists/files.nsh"
{
    for file in "${files[@]}"; do
        echo "Delete \"\$INSTDIR\\${file//\//\\}\""
    done
    for folder in "${folders[@]}"; do
        echo "RMDir \"\$INSTDIR\\${folder//\//\\}\""
    done
} >"$lists/unfiles.nsh"
setup="$build/korvane-$version-setup.exe"
makensis -V2 -DBUILD="$build" -DICON="$source_dir/data/icons/korvane.ico" \
    -DFILES="$lists/files.nsh" -DUNFILES="$lists/unfiles.nsh" -DOUTFILE="$setup" \
    "$here/installer.nsi"
echo "Installer: $setup ($(du -sh "$setup" | cut -f1))"

# The portable zip: the same folder, named Korvane inside the archive.
zip="$build/korvane-$version-windows-x64.zip"
rm -rf "$lists/zip" "$zip"
mkdir -p "$lists/zip"
cp -r "$layout" "$lists/zip/Korvane"
(cd "$lists/zip" && cmake -E tar cf "$zip" --format=zip Korvane)
echo "Portable zip: $zip ($(du -sh "$zip" | cut -f1))"
