#!/usr/bin/env bash
# Builds Korvane in Release (in build-release/), runs every benchmark on
# loopback and prints one table: measure, our figure, the baseline from the
# same run, the ratio, the goal, and whether it was met.
#
#   tools/bench.sh            build, run, print the table
#   tools/bench.sh --record   the same, and put the table into docs/benchmarks.md
#   tools/bench.sh --quick    a short idle measure (10 s instead of 30 s), to try the script
#   tools/bench.sh --huge     only the window and its stall probes at 10,000 and 100,000
#                             sites (by hand, not in CI: several minutes and about 1 GB)
#   tools/bench.sh --qt6      the same on Qt 6 (built in build-release6/)
#   tools/bench.sh --both     on Qt 5, then on Qt 6: one table with both figures side by
#                             side (with --record, into its own part of docs/benchmarks.md)
#
# The run takes a few minutes. Every request goes to servers the benchmarks
# start themselves on 127.0.0.0/8.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

record=0
huge=0
idle_args=()
versions=(5)
for arg in "$@"; do
    case "$arg" in
        --record) record=1 ;;
        --quick) idle_args=(--seconds=10) ;;
        --huge) huge=1 ;;
        --qt6) versions=(6) ;;
        --both) versions=(5 6) ;;
        *) echo "usage: $0 [--record] [--quick] [--huge] [--qt6|--both]" >&2; exit 2 ;;
    esac
done
if [ "$huge" -eq 1 ] && [ "$record" -eq 1 ]; then
    echo "--huge is not recorded: its table is not the documented one" >&2
    exit 2
fi
if [ "$record" -eq 1 ] && [ "${versions[*]}" = 6 ]; then
    echo "$0: the Qt 6 figures are recorded beside the Qt 5 ones: --both --record" >&2
    exit 2
fi

# Headless, and no proxy may take a loopback request elsewhere. The window
# at 100 %, as on a desktop at 96 dpi: the offscreen screen says 100 dpi,
# which the scale Korvane passes through would draw at 104 %.
export QT_QPA_PLATFORM=offscreen
export QT_FONT_DPI=96
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export NO_PROXY='*' no_proxy='*'

top=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")
failed=0
run() {
    local name=$1
    shift
    echo "running $name ..." >&2
    if ! "$@" >"$out/$name.txt" 2>"$out/$name.err"; then
        echo "$name failed; see $out/$name.err" >&2
        failed=1
    fi
}

# Builds and runs every benchmark on Qt $1; the rows go to $top/qt$1/rows.tsv.
run_suite() {
    local version=$1 build
    if [ "$version" = 5 ]; then
        build="${KORVANE_BENCH_BUILD_DIR:-$root/build-release}"
    else
        build="${KORVANE_BENCH_BUILD_DIR6:-$root/build-release6}"
    fi
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCHMARKS=ON \
        -DKORVANE_BUILD_TESTS=OFF -DKORVANE_QT_VERSION="$version" >/dev/null
    local targets=(korvane_bench_network korvane_bench_window korvane_bench_launch korvane_bench_idle
        korvane_bench_stalls korvane_bench_import korvane_bench_tone)
    cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
    for target in "${targets[@]}"; do
        if [ ! -x "$build/bench/$target" ]; then
            echo "$target was not built (is Google Benchmark installed? tools/setup.sh)" >&2
            exit 1
        fi
    done
    out="$top/qt$version"
    mkdir -p "$out"
    echo "Qt $version:" >&2
    if [ "$huge" -eq 1 ]; then
        run window "$build/bench/korvane_bench_window" --huge --benchmark_color=false
        run stalls "$build/bench/korvane_bench_stalls" --huge
        cat "$out"/window.txt "$out"/stalls.txt | grep '^@row' >"$out/rows.tsv" || true
        return
    fi
    run network "$build/bench/korvane_bench_network" --benchmark_color=false
    run window "$build/bench/korvane_bench_window" --benchmark_color=false
    run launch "$build/bench/korvane_bench_launch"
    run idle "$build/bench/korvane_bench_idle" "${idle_args[@]}"
    run stalls "$build/bench/korvane_bench_stalls"
    run import "$build/bench/korvane_bench_import" --benchmark_color=false
    run tone "$build/bench/korvane_bench_tone"
    cat "$out"/network.txt "$out"/window.txt "$out"/launch.txt "$out"/idle.txt "$out"/stalls.txt \
        "$out"/import.txt "$out"/tone.txt | grep '^@row' >"$out/rows.tsv" || true
}

for version in "${versions[@]}"; do
    run_suite "$version"
done

cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//' || true)
header="$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores${cpu:+ ($cpu)}, $(uname -sr), Qt offscreen platform"
if [ "${#versions[@]}" -eq 2 ]; then
    # Side by side, row by row in the Qt 5 order (the measures are the same).
    out="$top"
    marker="qt table"
    table=$(
        printf '| Measure | Qt 5 | Qt 6 | Qt 5 baseline | Qt 6 baseline | Goal | Qt 5 | Qt 6 |\n'
        printf '|---|---|---|---|---|---|---|---|\n'
        awk -F'\t' '
            function mark(r) { return (r == "MISSED" || r == "ERROR") ? "**" r "**" : r }
            FNR == NR { ours[$2] = $3; base[$2] = $4; result[$2] = $7; next }
            {
                six = ($2 in ours) ? ours[$2] : "-"
                printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, six, $4,
                    ($2 in base) ? base[$2] : "-", $6, mark($7), ($2 in result) ? mark(result[$2]) : "-"
            }' "$top/qt6/rows.tsv" "$top/qt5/rows.tsv"
    )
    cat "$top/qt5/rows.tsv" "$top/qt6/rows.tsv" >"$out/rows.tsv"
else
    marker="table"
    header="$header, Qt ${versions[0]}"
    table=$(
        printf '| Measure | Ours | Baseline | Ratio | Goal | Result | Note |\n'
        printf '|---|---|---|---|---|---|---|\n'
        awk -F'\t' '{
            result = ($7 == "MISSED" || $7 == "ERROR") ? "**" $7 "**" : $7
            printf "| %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, result, $8
        }' "$out/rows.tsv"
    )
fi

echo
echo "Korvane benchmarks: $header"
echo
echo "$table"
echo
met=$(awk -F'\t' '$7 == "met"' "$out/rows.tsv" | wc -l)
missed=$(awk -F'\t' '$7 == "MISSED"' "$out/rows.tsv" | wc -l)
errors=$(awk -F'\t' '$7 == "ERROR"' "$out/rows.tsv" | wc -l)
echo "goals met: $met, missed: $missed, errors: $errors; raw output in $out"

if [ "$record" -eq 1 ]; then
    doc="$root/docs/benchmarks.md"
    if ! grep -q "<!-- $marker begins -->" "$doc" 2>/dev/null; then
        echo "$doc has no table markers; not recorded" >&2
        exit 1
    fi
    # Only the part between the markers is replaced; the text around it stays.
    printf '%s\n' "$table" >"$out/table.md"
    awk -v header="$header" -v table_file="$out/table.md" -v begins="<!-- $marker begins -->" \
        -v ends="<!-- $marker ends -->" '
        $0 == begins {
            print
            print ""
            print "Latest run: " header "."
            print ""
            while ((getline line < table_file) > 0) print line
            print ""
            skipping = 1
            next
        }
        $0 == ends { skipping = 0 }
        !skipping { print }
    ' "$doc" >"$out/benchmarks.md"
    cp "$out/benchmarks.md" "$doc"
    echo "recorded in $doc"
fi

[ "$failed" -eq 0 ] && [ "$errors" -eq 0 ]
