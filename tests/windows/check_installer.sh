#!/usr/bin/env bash
# The installer and the portable zip, as a Windows user meets them, under the
# Wine prefix and display of tools/windows/test.sh: a silent install for this
# user only, its Start-menu shortcut, its uninstall entry and the sign-in
# start it was asked for; the installed program starts and shows its window;
# a silent uninstall takes all of that away and keeps the user's store.
#
#   check_installer.sh BUILD_FOLDER PROFILE
#
# PROFILE is the Wine user's profile folder, whose .korvane holds a store of
# loopback sites only (the installed program checks what it lists).
set -euo pipefail
build=$1
profile=$2

fail() {
    echo "FAILED: installer: $*" >&2
    exit 1
}

# The names the build gave the installer.
defines="$build/korvane-setup.nsh"
[ -s "$defines" ] || fail "no $defines"
define() { sed -n "s/^!define $1 \"\(.*\)\"\r\?$/\1/p" "$defines"; }
version=$(define KORVANE_VERSION)
company=$(define KORVANE_COMPANY)
[ -n "$version" ] && [ -n "$company" ] || fail "$defines names no version or company"
setup="$build/korvane-$version-setup.exe"
zip="$build/korvane-$version-windows-x64.zip"
layout="$build/korvane-windows"
[ -s "$setup" ] || fail "no installer $setup"
[ -s "$zip" ] || fail "no portable zip $zip"

files_of() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

# The zip is the runnable folder under one folder of its own.
zip_files=$(python3 -c 'import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist():
    if not name.endswith("/"):
        print(name)' "$zip" | sort)
[ "$zip_files" = "$(files_of "$layout" | sed 's|^|Korvane/|')" ] ||
    fail "the zip does not hold the runnable folder under Korvane/: $zip_files"

# Asks for no administrator: the manifest Windows reads before it starts.
grep -aq 'level="asInvoker"' "$setup" || fail "the installer asks for more than the user's rights"

reg_value() { # KEY NAME: the value's data, or nothing
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
installed="$profile/AppData/Local/Programs/Korvane"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvane.lnk"

wine "$setup" /S /AUTOSTART >/dev/null 2>&1 || fail "the silent install ended with $?"
[ -f "$installed/korvane.exe" ] || fail "nothing in $installed"
[ "$(files_of "$installed" | grep -vx uninstall.exe)" = "$(files_of "$layout")" ] ||
    fail "the installed files are not the runnable folder's: $(files_of "$installed")"
[ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Korvane" ] || fail "installed for all users"
[ -s "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
# A shortcut names its target's path in UTF-16 or in the ANSI code page.
{ grep -aqi 'korvane\.exe' "$shortcut" ||
    iconv -f UTF-16LE -t UTF-8 "$shortcut" 2>/dev/null | grep -aqi 'korvane\.exe'; } ||
    fail "the shortcut does not start korvane.exe"
install_dir=$(winepath -w "$installed" 2>/dev/null)
[ "$(reg_value "$uninstall_key" DisplayName)" = "Korvane" ] || fail "no uninstall entry"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "the entry's version"
[ "$(reg_value "$uninstall_key" Publisher)" = "$company" ] || fail "the entry's publisher"
[ "$(reg_value "$uninstall_key" UninstallString)" = "\"$install_dir\\uninstall.exe\"" ] ||
    fail "the entry's uninstall command: $(reg_value "$uninstall_key" UninstallString)"
[ "$(reg_value "$uninstall_key" InstallLocation)" = "$install_dir" ] ||
    fail "the entry's folder: $(reg_value "$uninstall_key" InstallLocation)"
[ "$(reg_value "$run_key" Korvane)" = "\"$install_dir\\korvane.exe\"" ] ||
    fail "no sign-in start: $(reg_value "$run_key" Korvane)"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane' >/dev/null 2>&1; then
    fail "an uninstall entry for all users"
fi
echo "Installed for this user: $install_dir, with its shortcut, uninstall entry and sign-in start."

# The installed program shows its window (Wine makes an X window of each
# top-level window, titled as on Windows) and ends with 0 when it is closed.
wine "$installed/korvane.exe" >/dev/null 2>&1 &
program=$!
shown=0
for _ in $(seq 200); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Korvane": ("korvane.exe"'; then
        shown=1
        break
    fi
    sleep 0.1
done
wine taskkill /IM korvane.exe >/dev/null 2>&1 || true
program_status=0
wait "$program" || program_status=$?
[ "$shown" -eq 1 ] || fail "the installed korvane.exe showed no window"
[ "$program_status" -eq 0 ] || fail "the installed korvane.exe ended with $program_status"
echo "The installed korvane.exe showed its window and ended with 0."

store="$profile/.korvane/monitor.db"
[ -s "$store" ] || fail "no store in $profile/.korvane"
store_sum=$(sha256sum "$store")
# The uninstaller runs from a copy of its own in the temporary folder, so
# the call returns before the files are gone.
wine "$installed/uninstall.exe" /S >/dev/null 2>&1 || fail "the silent uninstall ended with $?"
for _ in $(seq 300); do
    [ -e "$installed" ] || break
    sleep 0.1
done
[ ! -e "$installed" ] || fail "left behind: $(files_of "$installed")"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "the uninstall entry is left"
fi
[ -z "$(reg_value "$run_key" Korvane)" ] || fail "the sign-in start is left"
[ "$(sha256sum "$store")" = "$store_sum" ] || fail "the uninstall changed the store"
echo "Uninstalled: the program, its shortcut, entry and sign-in start are gone; the store is kept."
