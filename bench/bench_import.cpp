// What reading an import file costs: an export of 100,000 sites, the largest
// file the import accepts (64 MiB of the shortest sites) and 50 MB of "[",
// which the import refuses at the depth limit. Memory is the peak resident
// size over the parse against the resident size before it.
#include "bench/bench_common.h"
#include "bench/summary_reporter.h"
#include "bench/timed_benchmark.h"
#include "storage/json_io.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>

namespace bench = korvane::bench;
namespace json_io = korvane::json_io;

namespace {

// The number is padded to six digits, so each address is distinct and equally long: 7 becomes
// "site-000007". Even sites are enabled and odd ones are not.
QByteArray export_of_sites(int count)
{
    json_io::Snapshot snapshot;
    snapshot.websites.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        snapshot.websites.push_back({QStringLiteral("https://www.site-%1.example.com/status")
                                         .arg(i, 6, 10, QLatin1Char('0')),
                                     i % 2 == 0});
    snapshot.settings = korvane::store::Settings{};
    return QByteArray::fromStdString(json_io::export_text(snapshot));
}

// As many of the shortest site entries as fit in the size limit.
QByteArray largest_accepted()
{
    QByteArray text = "{\"websites\":[";
    // Reserved at full size, so that growing the array does not copy it over and over.
    text.reserve(json_io::max_import_bytes);
    for (int i = 0;; ++i) {
        // Base 36 keeps the distinct addresses short: 35 is "z" and 36 is "10". Only the first
        // entry goes without a comma.
        const QByteArray entry = (i == 0 ? "" : ",") + QByteArray("{\"url\":\"") +
                                 QByteArray::number(i, 36) + "\",\"enabled\":1}";
        // The 2 is room for the closing "]}", so the finished text may reach the limit but not
        // pass it.
        if (text.size() + entry.size() + 2 > json_io::max_import_bytes)
            break;
        text += entry;
    }
    return text + "]}";
}

enum class Input { sites_100k, largest, brackets };

void parse(benchmark::State &state, Input kind)
{
    // Built once before the loop, so making the input is not part of the measured time.
    const QByteArray file = kind == Input::sites_100k ? export_of_sites(100000)
                            : kind == Input::largest  ? largest_accepted()
                                                      : QByteArray(50 * 1000 * 1000, '[');
    double growth_kib = 0;
    double sites = 0;
    bool refused = false;
    for (auto _ : state) {
        // Hands free heap pages back to the system. Memory left over from building the input or
        // from the last round would otherwise be used again by the parse and hide its growth.
        malloc_trim(0);
        const long rss_before = bench::proc_status_kib("self", "VmRSS");
        // Reset after the resident size is read and right before the parse, so the peak belongs to
        // the parse and not to the larger work before it.
        const bool peak_reset = bench::reset_peak_rss();
        const auto start = bench::Clock::now();
        try {
            // The plan lives inside the try block, so the time taken below includes freeing it.
            const json_io::ImportPlan plan = json_io::parse_import(file);
            sites = double(plan.websites.size());
        } catch (const json_io::ImportError &) {
            // A refusal is an outcome to report, not a failed benchmark; any other kind of
            // exception is not caught here.
            refused = true;
        }
        state.SetIterationTime(bench::ms_since(start) / 1000);
        // Without the reset the peak could date from before the parse, so no figure is given at
        // all.
        if (!peak_reset) {
            state.SkipWithError("the peak resident size cannot be reset here");
            return;
        }
        // Keeps the worst round. A start of 60,000 KiB and a peak of 60,500 KiB count as 500 KiB.
        growth_kib =
            std::max(growth_kib, double(bench::proc_status_kib("self", "VmHWM") - rss_before));
    }
    // The counters are how the figures reach print_rows, which looks them up by these same names.
    state.counters["file_mib"] = double(file.size()) / (1024 * 1024);
    state.counters["growth_kib"] = growth_kib;
    state.counters["sites"] = sites;
    state.counters["refused"] = refused ? 1 : 0;
}

void print_rows(const bench::SummaryReporter &reporter)
{
    const auto row = [&](const char *name, const std::string &measure, bench::Goal goal) {
        const auto result = reporter.result(name);
        // A benchmark the reporter has no result for, such as one left out by a filter, gets no
        // row.
        if (!result.found)
            return;
        bench::Row out;
        out.measure = measure;
        out.error = result.error;
        out.value = result["growth_kib"];
        out.ours = bench::format_kib(out.value);
        out.baseline = "-";
        out.goal = std::move(goal);
        char note[128];
        // The temporary string behind c_str() lives until the end of this statement, long enough
        // for snprintf to copy it; a longer text would be cut at the buffer's size.
        std::snprintf(note, sizeof note, "%.1f MiB file, %s", result["file_mib"],
                      result["refused"] > 0
                          ? "refused"
                          : (std::to_string(long(result["sites"])) + " sites read").c_str());
        out.note = note;
        bench::print_row(out);
    };
    // The name has to match the one registered in main, or the row is silently left out.
    row("import/100k_sites", "Import, an export of 100,000 sites: memory", bench::Goal::info());
    row("import/largest_accepted", "Import, the largest file accepted (shortest sites): memory",
        bench::Goal::info());
    row("import/brackets", "Import, 50 MB of \"[\": memory",
        bench::Goal::value_below(1024, "< 1 MiB"));
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    // Takes the library's own flags out of the arguments before the benchmarks are registered and
    // run.
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, kind] : {std::pair{"import/100k_sites", Input::sites_100k},
                                     std::pair{"import/largest_accepted", Input::largest},
                                     std::pair{"import/brackets", Input::brackets}})
        bench::register_timed(name, 3, parse, kind);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_rows(reporter);
    benchmark::Shutdown();
    return 0;
}
