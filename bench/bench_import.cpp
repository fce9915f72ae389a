// What reading an import file costs: an export of 100,000 sites, the largest
// file the import accepts (64 MiB of the shortest sites) and 50 MB of "[",
// which the import refuses at the depth limit. Memory is the peak resident
// size over the parse against the resident size before it. Then the whole
// import of 10,000 sites into a store, as the menu command runs it, against
// the parse and a plain SQLite write of the same rows.
#include "bench/bench_common.h"
#include "bench/summary_reporter.h"
#include "bench/timed_benchmark.h"
#include "session/monitor_session.h"
#include "storage/json_io.h"
#include "storage/store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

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

constexpr int stored_sites = 10000;

// The floor of a store's write: the rows deleted, then one prepared INSERT
// stepped for every site, in one transaction, on a store opened as the
// program opens its own.
bool plain_write(sqlite3 *db, const std::vector<korvane::store::Site> &sites)
{
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM websites", nullptr, nullptr,
                           nullptr) == SQLITE_OK;
    sqlite3_stmt *insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO websites (url, enabled) VALUES (?, ?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < sites.size(); ++i) {
        const QByteArray url = sites[i].url.toUtf8();
        sqlite3_bind_text(insert, 1, url.constData(), url.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, sites[i].enabled ? 1 : 0);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK &&
           ok;
}

// Imports `file` and runs the events until the session has taken it (the
// import writes on a thread of its own): the failure, empty when taken.
std::string import_and_wait(korvane::MonitorSession &session, const QString &file)
{
    std::string failure = "the import did not start";
    QEventLoop loop;
    QObject::connect(&session, &korvane::MonitorSession::import_ended, &loop,
                     [&](const QString &reason) {
                         failure = reason.toStdString();
                         loop.quit();
                     });
    if (session.import_file(file))
        loop.exec();
    return failure;
}

// The import of an export of 10,000 sites into a store that holds as many
// from the import before: file, parse, the store replaced, the list read
// back. Against its parse plus the plain write of the same rows.
void import_into_store(benchmark::State &state)
{
    namespace store = korvane::store;
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.json"));
    const QByteArray text = export_of_sites(stored_sites);
    QFile out(file);
    if (!dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
        state.SkipWithError("the import file cannot be written");
        return;
    }
    out.close();
    std::unique_ptr<korvane::MonitorSession> session;
    store::Database plain;
    try {
        session = std::make_unique<korvane::MonitorSession>(dir.filePath("ours/monitor.db"),
                                                            QStringList{});
        plain = store::open_store(dir.filePath("plain/monitor.db"));
    } catch (const std::exception &failure) {
        state.SkipWithError(failure.what());
        return;
    }
    if (const std::string failure = import_and_wait(*session, file); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const std::vector<store::Site> sites = json_io::parse_import(text).websites;
    plain_write(plain.get(), sites);

    std::vector<double> ours, base, parsed, ratios;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        if (const std::string failure = import_and_wait(*session, file); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        ours.push_back(bench::ms_since(start));

        start = bench::Clock::now();
        const json_io::ImportPlan plan = json_io::parse_import(text);
        parsed.push_back(bench::ms_since(start));
        if (!plain_write(plain.get(), plan.websites)) {
            state.SkipWithError(sqlite3_errmsg(plain.get()));
            return;
        }
        base.push_back(bench::ms_since(start));
        ratios.push_back(ours.back() / base.back());
        state.SetIterationTime(ours.back() / 1000);
    }
    if (session->sites().size() != sites.size()) {
        state.SkipWithError("the import did not bring every site");
        return;
    }
    state.counters["ours_ms"] = bench::median(ours);
    state.counters["base_ms"] = bench::median(base);
    state.counters["parse_ms"] = bench::median(parsed);
    state.counters["ratio"] = bench::median(ratios);
}

void print_rows(const bench::SummaryReporter &reporter)
{
    const auto row = [&](const char *name, const std::string &measure, bench::Goal goal) {
        const auto result = reporter.result(name);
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
        std::snprintf(note, sizeof note, "%.1f MiB file, %s", result["file_mib"],
                      result["refused"] > 0
                          ? "refused"
                          : (std::to_string(long(result["sites"])) + " sites read").c_str());
        out.note = note;
        bench::print_row(out);
    };
    row("import/100k_sites", "Import, an export of 100,000 sites: memory", bench::Goal::info());
    row("import/largest_accepted", "Import, the largest file accepted (shortest sites): memory",
        bench::Goal::info());
    row("import/brackets", "Import, 50 MB of \"[\": memory",
        bench::Goal::value_below(1024, "< 1 MiB"));

    const auto stored = reporter.result("import/into_store");
    if (stored.found) {
        bench::Row out;
        out.measure = "Import, an export of 10,000 sites into the store (replacing as many)";
        out.error = stored.error;
        out.value = stored["ours_ms"];
        out.ours = bench::format_ms(out.value);
        out.baseline = bench::format_ms(stored["base_ms"]) + " parse and plain SQLite write";
        out.ratio = stored["ratio"];
        out.goal = bench::Goal::ratio_at_most(1.5, "<= 1.5x parse and plain write");
        out.note = "parse " + bench::format_ms(stored["parse_ms"]) +
                   "; the plain write: one prepared INSERT for every row";
        bench::print_row(out);
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    // The import's end reaches the session through the event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, kind] : {std::pair{"import/100k_sites", Input::sites_100k},
                                     std::pair{"import/largest_accepted", Input::largest},
                                     std::pair{"import/brackets", Input::brackets}})
        bench::register_timed(name, 3, parse, kind);
    bench::register_timed("import/into_store", 10, import_into_store);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_rows(reporter);
    benchmark::Shutdown();
    return 0;
}
