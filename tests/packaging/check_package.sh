#!/usr/bin/env bash
# Validates the desktop entry and the AppStream file, builds the .deb from the
# install rules, and checks that it holds what a desktop needs to list the
# program with its icon, and that an optimised program is hardened (readelf,
# and hardening-check where installed). Prints what lintian says; errors and
# hardening tags fail.
set -euo pipefail
source_dir=$1
build_dir=$2
qt=${3:-5} # the Qt major version the package was built with
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# SingleMainWindow comes from version 1.5 of the desktop entry format, which
# validators before 0.27 do not know yet; any other complaint fails.
validation=$(desktop-file-validate "$source_dir/data/org.korvane.Korvane.desktop" 2>&1) || true
complaints=$(grep -v 'key "SingleMainWindow" in group "Desktop Entry"' <<<"$validation" || true)
if [ -n "$complaints" ]; then
    echo "$validation"
    exit 1
fi
appstreamcli validate --no-net --pedantic "$build_dir/org.korvane.Korvane.metainfo.xml" ||
    appstreamcli validate --no-net "$build_dir/org.korvane.Korvane.metainfo.xml"

# The AppStream file shows the README's screenshot, at its size.
metainfo="$build_dir/org.korvane.Korvane.metainfo.xml"
grep -q '<screenshot type="default">' "$metainfo" || { echo "the metainfo lists no screenshot"; exit 1; }
if command -v identify >/dev/null 2>&1; then
    read -r width height < <(identify -format '%w %h\n' "$source_dir/docs/screenshot.png")
    grep -q "width=\"$width\" height=\"$height\"" "$metainfo" ||
        { echo "the metainfo's screenshot is not ${width}x$height like docs/screenshot.png"; exit 1; }
fi

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/korvane_*.deb)
echo "built $(basename "$deb")"

contents=$(dpkg-deb -c "$deb")
# The tone's audio module, where the program looks for it beside its folder.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
for path in ./usr/bin/korvane "./usr/$libdir/korvane/korvane_tone_audio.so" \
    ./usr/share/applications/org.korvane.Korvane.desktop \
    ./usr/share/metainfo/org.korvane.Korvane.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.korvane.Korvane.svg \
    ./usr/share/icons/hicolor/48x48/apps/org.korvane.Korvane.png; do
    if ! grep -qF " $path" <<<"$contents"; then
        echo "missing from the package: $path"
        exit 1
    fi
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in "libqt${qt}widgets${qt}" "libqt${qt}multimedia${qt}" libcurl4 libsqlite3-0; do
    grep -q "$library" <<<"$depends" || { echo "no dependency on $library"; exit 1; }
done
# A Wayland desktop needs the platform plugin of the package's own Qt, which
# Debian ships apart from the libraries.
wayland_plugin() { if [ "$1" = 5 ]; then echo qtwayland5; else echo qt6-wayland; fi; }
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -Eq "(^|[ ,|])$(wayland_plugin "$qt")(\s|,|$)" <<<"$recommends" ||
    { echo "no recommendation of $(wayland_plugin "$qt")"; exit 1; }
# Built with one Qt, the package needs no library or plugin of the other.
other=$((qt == 5 ? 6 : 5))
for field in Depends Recommends; do
    if grep -Eq "libqt${other}|$(wayland_plugin "$other")" <<<"$(dpkg-deb -f "$deb" "$field")"; then
        echo "$field names Qt $other: $(dpkg-deb -f "$deb" "$field")"
        exit 1
    fi
done

# Unpack into a scratch root, as an install would lay it out.
dpkg-deb -x "$deb" "$work/root"
test -x "$work/root/usr/bin/korvane"
# Qt Multimedia is loaded with the module at the first tone, never at the
# program's start.
if command -v readelf >/dev/null 2>&1 &&
    grep -qi 'multimedia' <<<"$(readelf -dW "$work/root/usr/bin/korvane" | grep NEEDED)"; then
    echo "korvane itself links Qt Multimedia, which only its tone's module should load"
    exit 1
fi

# An optimised build carries the usual hardening (cmake/Hardening.cmake).
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
build_type=$(cache_value CMAKE_BUILD_TYPE)
hardened=0
case "$build_type" in
Release | RelWithDebInfo | MinSizeRel)
    [ "$(cache_value KORVANE_HARDEN)" != OFF ] && [ -z "$(cache_value KORVANE_SANITIZE)" ] &&
        [ "$(cache_value KORVANE_BUILD_FUZZERS)" != ON ] && hardened=1
    ;;
esac
program="$work/root/usr/bin/korvane"
if [ "$hardened" = 0 ]; then
    echo "not a hardened build ($build_type): hardening not checked"
elif command -v readelf >/dev/null 2>&1; then
    header=$(readelf -hW "$program")
    segments=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -Eq 'Type: +DYN' <<<"$header" || { echo "korvane is not a position-independent executable"; exit 1; }
    grep -q 'GNU_RELRO' <<<"$segments" || { echo "korvane has no RELRO segment"; exit 1; }
    grep -Eq '\(BIND_NOW\)|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" ||
        { echo "korvane is not linked with BIND_NOW (full RELRO)"; exit 1; }
    grep -q '__stack_chk_fail' <<<"$symbols" || { echo "korvane has no stack protector"; exit 1; }
    # No pipe into grep -q: under pipefail, its early exit can fail the writer.
    grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$(grep -v '__stack_chk_fail' <<<"$symbols")" ||
        { echo "korvane calls no fortified libc functions (_FORTIFY_SOURCE)"; exit 1; }
    echo "hardening: PIE, full RELRO, stack protector, fortified calls"
fi
if [ "$hardened" = 1 ] && command -v hardening-check >/dev/null 2>&1; then
    hardening-check "$program"
fi

if command -v lintian >/dev/null 2>&1; then
    echo "lintian says:"
    lintian --display-info --tag-display-limit 0 "$deb" | tee "$work/lintian.txt" || true
    if grep -q '^E: ' "$work/lintian.txt"; then
        echo "lintian reported errors"
        grep '^E: ' "$work/lintian.txt"
        exit 1
    fi
    # Its hardening tags are informational; a hardened build has none.
    if [ "$hardened" = 1 ] && grep -q ': hardening-' "$work/lintian.txt"; then
        echo "lintian found missing hardening"
        grep ': hardening-' "$work/lintian.txt"
        exit 1
    fi
fi
echo "package checks passed"
