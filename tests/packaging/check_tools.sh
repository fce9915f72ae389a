#!/usr/bin/env bash
# The README and the tools' own help agree with what the tools take and do.
#   check_tools.sh SOURCE_DIR
set -euo pipefail
root=$1
readme="$root/README.md"
fail() {
    echo "$*"
    exit 1
}

# fuzz.sh: the README gives the usage line of the script's own help.
usage=$(sed -n 's/^#   \(tools\/fuzz.sh .*\)$/\1/p' "$root/tools/fuzz.sh")
[ -n "$usage" ] || fail "tools/fuzz.sh states no usage"
grep -qF "\`./$usage\`" "$readme" || fail "README does not give fuzz.sh's usage: $usage"

# fault_matrix.sh: its help says how long the default run takes and offers a
# quick run whose options the script takes.
help=$("$root/tools/fault_matrix.sh" --help)
grep -Eq 'default run takes about [0-9]+( to [0-9]+)? minutes' <<<"$help" || fail "fault_matrix.sh does not say how long it runs"
quick=$(sed -n 's/^#   tools\/fault_matrix.sh \(--.*\)$/\1/p' "$root/tools/fault_matrix.sh")
[ -n "$quick" ] || fail "fault_matrix.sh offers no quick run"
for option in $quick; do
    case "$option" in
    --*) grep -qF -- "$option)" "$root/tools/fault_matrix.sh" || fail "fault_matrix.sh does not take $option" ;;
    esac
done

# The data section names the one file outside the store that Qt writes.
grep -qF '~/.config/QtProject.conf' "$readme" || fail "README does not mention ~/.config/QtProject.conf"

# Every picture the README shows is in the repository.
while read -r picture; do
    [ -f "$root/$picture" ] || fail "README shows $picture, which is not there"
done < <(grep -o '](docs/[^)]*\.png)' "$readme" | sed 's/^](//; s/)$//')

# screenshot.sh builds and writes in its own folder unless asked for docs/.
shot="$root/tools/screenshot.sh"
grep -q 'build="$repo/build"' "$shot" && fail "screenshot.sh builds in build/"
grep -q 'build="$repo/build-screenshot"' "$shot" || fail "screenshot.sh has no build folder of its own"
grep -q 'out="$repo/build-screenshot/' "$shot" || fail "screenshot.sh writes into docs/ by default"
"$shot" --help >/dev/null
status=0
"$shot" --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "screenshot.sh took an unknown option"

# run.sh installs only the run set; its packages hold no test tool.
grep -q 'setup.sh" run' "$root/tools/run.sh" || fail "run.sh installs more than the run set"
run_set=$(sed -n '/^run_packages=(/,/^)/p' "$root/tools/setup.sh")
for tool in xvfb lintian clang-tidy libbenchmark-dev imagemagick; do
    grep -qw -- "$tool" <<<"$run_set" && fail "the run set of setup.sh holds $tool"
done
# xdg-utils: "Open Database Folder" runs xdg-open; qtwayland5: a Wayland
# desktop's platform plugin.
for needed in g++ qtbase5-dev libcurl4-openssl-dev libsqlite3-dev nlohmann-json3-dev fonts-noto-color-emoji xdg-utils qtwayland5; do
    grep -qw -- "$needed" <<<"$run_set" || fail "the run set of setup.sh lacks $needed"
done
# With --qt6, Qt 6's Wayland plugin joins the run set; the Wayland test's
# compositor is in the test set.
qt6_set=$(sed -n '/^    run_packages+=(/,/)$/p' "$root/tools/setup.sh")
grep -qw -- qt6-wayland <<<"$qt6_set" || fail "the Qt 6 run set of setup.sh lacks qt6-wayland"
test_set=$(sed -n '/^test_packages=(/,/^)/p' "$root/tools/setup.sh")
grep -qw -- weston <<<"$test_set" || fail "the test set of setup.sh lacks weston"
# test.sh runs the Qt 6 suite also when the Qt 5 suite fails, and ends with
# the worse status: a copy of it beside a build.sh and a ctest that only
# record what they were asked, with the Qt 5 tests failing.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir -p "$fake/tools" "$fake/bin"
cp "$root/tools/test.sh" "$fake/tools/test.sh"
cat >"$fake/tools/build.sh" <<'STUB'
#!/usr/bin/env bash
echo "build ${KORVANE_BUILD_DIR:-build} $*" >>"$(dirname "$0")/../calls"
STUB
cat >"$fake/bin/ctest" <<'STUB'
#!/usr/bin/env bash
echo "ctest $*" >>"$(dirname "$0")/../calls"
case " $* " in *"/build "*) exit 8 ;; esac
exit 0
STUB
chmod +x "$fake/tools/build.sh" "$fake/bin/ctest"
status=0
PATH="$fake/bin:$PATH" "$fake/tools/test.sh" >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "test.sh reported success although the Qt 5 suite failed"
grep -q -- "-DKORVANE_QT_VERSION=6" "$fake/calls" || fail "test.sh stopped after a failing Qt 5 suite: Qt 6 was never built"
grep -q "ctest .*/build6 " "$fake/calls" || fail "test.sh stopped after a failing Qt 5 suite: Qt 6 was never tested"
# test.sh tests build/ and build6/, so it builds those two, whatever folder a
# caller exported in KORVANE_BUILD_DIR for build.sh: that folder may be
# another clone's, or stale.
rm -f "$fake/calls"
PATH="$fake/bin:$PATH" KORVANE_BUILD_DIR="$fake/elsewhere" "$fake/tools/test.sh" >/dev/null 2>&1 || true
! grep -q "^build $fake/elsewhere" "$fake/calls" || fail "test.sh builds into KORVANE_BUILD_DIR but tests build/"
grep -qxF "build $fake/build " "$fake/calls" || fail "test.sh does not build the Qt 5 suite in build/"
grep -q "^build $fake/build6 " "$fake/calls" || fail "test.sh does not build the Qt 6 suite in build6/"
echo "README and tools agree"
