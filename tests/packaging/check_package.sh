#!/usr/bin/env bash
# Validates the desktop entry and the AppStream file, builds the .deb from the
# install rules, and checks that it holds what a desktop needs to list the
# program with its icon. Prints what lintian says; only errors fail.
set -euo pipefail
source_dir=$1
build_dir=$2
qt=${3:-5} # the Qt major version the package was built with
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source_dir/data/org.korvane.Korvane.desktop"
appstreamcli validate --no-net --pedantic "$build_dir/org.korvane.Korvane.metainfo.xml" ||
    appstreamcli validate --no-net "$build_dir/org.korvane.Korvane.metainfo.xml"

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/korvane_*.deb)
echo "built $(basename "$deb")"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/korvane \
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
for library in "libqt${qt}widgets${qt}" libcurl4 libsqlite3-0; do
    grep -q "$library" <<<"$depends" || { echo "no dependency on $library"; exit 1; }
done
# Built with one Qt, the package needs no library or plugin of the other.
other=$((qt == 5 ? 6 : 5))
for field in Depends Recommends; do
    if grep -q "libqt${other}" <<<"$(dpkg-deb -f "$deb" "$field")"; then
        echo "$field names Qt $other: $(dpkg-deb -f "$deb" "$field")"
        exit 1
    fi
done

# Unpack into a scratch root, as an install would lay it out.
dpkg-deb -x "$deb" "$work/root"
test -x "$work/root/usr/bin/korvane"

if command -v lintian >/dev/null 2>&1; then
    echo "lintian says:"
    lintian --no-tag-display-limit "$deb" | tee "$work/lintian.txt" || true
    if grep -q '^E: ' "$work/lintian.txt"; then
        echo "lintian reported errors"
        grep '^E: ' "$work/lintian.txt"
        exit 1
    fi
fi
echo "package checks passed"
