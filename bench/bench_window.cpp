// The window with 6, 100, 1,000 and 10,000 sites: the handling of one result,
// one tick of the list flasher, and start-up to the first painted frame, each
// beside the same work done on a bare window with the same widgets (up to
// 1,000 sites; a bare window of 10,000 rows takes minutes to build, so the
// 10,000-site figures stand beside ours at 1,000). Then the memory of a
// started window of 10,000 sites against one of 6, each in a process of its
// own, and a tick with one failing 1 MB address against a short one.

#include "bench/bare_window.h"
#include "bench/bench_common.h"
#include "bench/loopback_server.h"
#include "bench/summary_reporter.h"
#include "bench/timed_benchmark.h"
#include "bench/window_support.h"
#include "gui/main_window.h"
#include "gui/status_banner.h"
#include "tests/support/deliver_result.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace bench = korvane::bench;

namespace {

// A URL of a port where nothing listens; with a timeout of zero the sweep
// makes no request at all and reports every site unavailable at once.
QStringList quiet_sites(int count)
{
    return bench::numbered_urls(QStringLiteral("http://127.0.0.1:9/site-"), count);
}

// The window's banner, whose timers tick the flashers.
korvane::StatusBanner &status_banner(const KorvaneGUI &gui)
{
    return *gui.findChild<korvane::StatusBanner *>(QStringLiteral("status_banner"));
}

// The window on a freshly seeded store, shown, painted, with its first
// result handled and its repeating timers held, so only the benchmark
// drives it from here on.
std::unique_ptr<KorvaneGUI> open_window(const QString &home, const QStringList &sites,
                                        bench::PaintWatch &watch, std::string &error)
{
    auto gui = bench::open_seeded_window(home, sites, bench::quiet_settings(0), error);
    if (!gui)
        return nullptr;
    watch.watch(gui.get());
    gui->show();
    const auto start = bench::Clock::now();
    while (gui->session().last_result().unavailable.size() != sites.size() || watch.paints() == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (bench::ms_since(start) > 20000) {
            error = "the window's first result did not arrive";
            return nullptr;
        }
    }
    korvane::StatusBanner &banner = status_banner(*gui);
    banner.list_flasher().stop();
    gui->session().countdown_timer()->stop();
    banner.alert_flasher().stop();
    bench::settle_until_painted(watch, watch.paints());
    return gui;
}

std::unique_ptr<bench::BareWindow> open_bare(const QStringList &sites, bench::PaintWatch &watch)
{
    auto bare = std::make_unique<bench::BareWindow>(sites);
    watch.watch(bare.get());
    bare->show();
    bench::settle_until_painted(watch, 0);
    return bare;
}

struct Pairs {
    std::vector<double> ours;
    std::vector<double> base;
    std::vector<double> ratios;
    // Our figure split: the handler's own call, and the events it left
    // (layout, item layout, repaint) until the frame was painted.
    std::vector<double> call;
    int unpainted = 0;

    void add(double ours_ms, double base_ms, double call_ms)
    {
        ours.push_back(ours_ms);
        base.push_back(base_ms);
        ratios.push_back(base_ms > 0 ? ours_ms / base_ms : -1);
        call.push_back(call_ms);
    }
    void report(benchmark::State &state) const
    {
        state.counters["ours_ms"] = bench::median(ours);
        state.counters["base_ms"] = bench::median(base);
        state.counters["ratio"] = bench::median(ratios);
        state.counters["call_ms"] = bench::median(call);
        state.counters["unpainted"] = unpainted;
    }
};

// One result, half the sites failing, through update_status until painted;
// against the bare window rebuilding the same rows the plain way.
void window_result(benchmark::State &state, int count, bool with_bare, const QString &root)
{
    const QTemporaryDir home(root + QStringLiteral("/result-XXXXXX"));
    const QStringList sites = quiet_sites(count);
    bench::PaintWatch gui_watch;
    bench::PaintWatch bare_watch;
    std::string error;
    auto gui = open_window(home.path(), sites, gui_watch, error);
    if (!gui) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto bare = with_bare ? open_bare(sites, bare_watch) : nullptr;

    // Two results that differ in every site (odd ones failing, then even
    // ones), taken in turn: each result changes every row.
    QStringList available[2];
    QStringList unavailable[2];
    for (int i = 0; i < sites.size(); ++i) {
        (i % 2 ? unavailable[0] : available[0]).append(sites.at(i));
        (i % 2 ? available[1] : unavailable[1]).append(sites.at(i));
    }
    const QSet<QString> available_set[2] = {
        QSet<QString>(available[0].begin(), available[0].end()),
        QSet<QString>(available[1].begin(), available[1].end())};

    Pairs pairs;
    int turn = 0;
    for (auto _ : state) {
        turn = 1 - turn;
        int before = gui_watch.paints();
        auto start = bench::Clock::now();
        korvane::testing::deliver_result(*gui, available[turn], unavailable[turn]);
        const double call_ms = bench::ms_since(start);
        if (!bench::settle_until_painted(gui_watch, before))
            ++pairs.unpainted;
        const double ours_ms = bench::ms_since(start);
        status_banner(*gui).alert_flasher().stop();

        double base_ms = 0;
        if (bare) {
            before = bare_watch.paints();
            start = bench::Clock::now();
            bare->rebuild_rows(available_set[turn]);
            bench::settle_until_painted(bare_watch, before);
            base_ms = bench::ms_since(start);
        }

        state.SetIterationTime(ours_ms / 1000);
        pairs.add(ours_ms, base_ms, call_ms);
    }
    pairs.report(state);
}

// One list flasher tick with every site failing, until painted; against the
// bare window setting the phase's style sheet on every failing label.
void window_tick(benchmark::State &state, const QStringList &sites, bool with_bare,
                 const QString &root)
{
    const QTemporaryDir home(root + QStringLiteral("/tick-XXXXXX"));
    bench::PaintWatch gui_watch;
    bench::PaintWatch bare_watch;
    std::string error;
    auto gui = open_window(home.path(), sites, gui_watch, error);
    if (!gui) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto bare = with_bare ? open_bare(sites, bare_watch) : nullptr;
    korvane::testing::deliver_result(*gui, {}, sites);
    status_banner(*gui).alert_flasher().stop();
    bench::settle_until_painted(gui_watch, gui_watch.paints());
    const QSet<QString> failing(sites.begin(), sites.end());

    Pairs pairs;
    bool red = false;
    for (auto _ : state) {
        int before = gui_watch.paints();
        auto start = bench::Clock::now();
        status_banner(*gui).tick_list_flash();
        const double call_ms = bench::ms_since(start);
        if (!bench::settle_until_painted(gui_watch, before))
            ++pairs.unpainted;
        const double ours_ms = bench::ms_since(start);

        red = !red;
        double base_ms = 0;
        if (bare) {
            before = bare_watch.paints();
            start = bench::Clock::now();
            bare->restyle_failing(failing, red);
            bench::settle_until_painted(bare_watch, before);
            base_ms = bench::ms_since(start);
        }

        state.SetIterationTime(ours_ms / 1000);
        pairs.add(ours_ms, base_ms, call_ms);
    }
    pairs.report(state);
}

// Six failing sites, the first one's address 1 MB long or short.
QStringList long_url_sites(bool long_url)
{
    QStringList sites = quiet_sites(6);
    if (long_url)
        sites[0] += QStringLiteral("/") + QString(1 << 20, QLatin1Char('x'));
    return sites;
}

// From the constructor to the first painted frame, against the bare window.
// The sites hang on a loopback server while a window starts, so its first
// sweep cannot deliver a result into the measurement; they are let go
// before the window is closed, so its worker ends at once.
void window_startup(benchmark::State &state, int count, bool with_bare, const QString &root)
{
    const QTemporaryDir home(root + QStringLiteral("/startup-XXXXXX"));
    bench::LoopbackServer server;
    const QStringList sites = bench::numbered_urls(
        QString::fromStdString(server.url("127.0.0.1", "/h")), count, QStringLiteral("/hang"));
    bench::seed_store(home.path(), sites, bench::quiet_settings(10));
    bench::use_home(home.path());
    bench::PaintWatch watch;

    Pairs pairs;
    for (auto _ : state) {
        server.set_hanging(true);
        auto start = bench::Clock::now();
        std::unique_ptr<KorvaneGUI> gui;
        try {
            gui = std::make_unique<KorvaneGUI>();
        } catch (const std::exception &failure) {
            state.SkipWithError(failure.what());
            return;
        }
        const double constructed_ms = bench::ms_since(start);
        watch.watch(gui.get());
        gui->show();
        if (!bench::settle_until_painted(watch, 0))
            ++pairs.unpainted;
        const double ours_ms = bench::ms_since(start);
        const double call_ms = constructed_ms;
        server.set_hanging(false);
        gui.reset();

        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        double base_ms = 0;
        if (with_bare) {
            start = bench::Clock::now();
            auto bare = std::make_unique<bench::BareWindow>(sites);
            watch.watch(bare.get());
            bare->show();
            bench::settle_until_painted(watch, 0);
            base_ms = bench::ms_since(start);
            bare.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        state.SetIterationTime(ours_ms / 1000);
        pairs.add(ours_ms, base_ms, call_ms);
    }
    pairs.report(state);
}

// Whether the bare window really holds the window's widgets.
QString census_check(const QString &root)
{
    const QTemporaryDir home(root + QStringLiteral("/census-XXXXXX"));
    const QStringList sites = quiet_sites(6);
    bench::PaintWatch watch;
    std::string error;
    auto gui = open_window(home.path(), sites, watch, error);
    if (!gui)
        return QString::fromStdString(error);
    // Both shown: some widgets (the menu bar's overflow menu) come with the
    // first layout.
    bench::PaintWatch bare_watch;
    const auto bare = open_bare(sites, bare_watch);
    const QString difference =
        bench::census_difference(bench::widget_census(gui.get()), bench::widget_census(bare.get()));
    return difference.isEmpty() ? QString() : QStringLiteral("widgets differ: ") + difference;
}

struct Goals {
    bench::Goal result;
    bench::Goal tick;
    bench::Goal startup;
};

Goals goals_for(int count)
{
    if (count == 100000)
        return {bench::Goal::ratio_at_most(10, "<= 10x 10,000 sites"),
                bench::Goal::ratio_at_most(10, "<= 10x 10,000 sites"),
                bench::Goal::ratio_at_most(10, "<= 10x 10,000 sites")};
    if (count == 10000)
        return {bench::Goal::ratio_at_most(12, "<= 12x 1,000 sites"),
                bench::Goal::ratio_at_most(12, "<= 12x 1,000 sites"),
                bench::Goal::ratio_at_most(2, "<= 2x 6 sites")};
    if (count == 1000)
        return {bench::Goal::value_at_most(300, "<= 300 ms"),
                bench::Goal::value_at_most(20, "<= 20 ms"),
                bench::Goal::ratio_at_most(1.2, "<= 1.2x bare window")};
    if (count == 100)
        return {bench::Goal::value_at_most(30, "<= 30 ms"),
                bench::Goal::value_at_most(3, "<= 3 ms"), bench::Goal::info()};
    return {bench::Goal::info(), bench::Goal::info(), bench::Goal::info()};
}

std::string sites_text(int count)
{
    std::string text = std::to_string(count);
    for (int at = int(text.size()) - 3; at > 0; at -= 3)
        text.insert(std::size_t(at), ",");
    return text;
}

// The window's resident size once started and its first result handled,
// measured in a process of its own (this one has held other windows).
struct Resident {
    long kib = -1;
    std::string error;
};

Resident resident_in_child(int count)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--resident=%1").arg(count)});
    Resident resident;
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        resident.error = "the measuring process failed: " +
                         QString::fromUtf8(child.readAllStandardError()).toStdString();
        return resident;
    }
    const QByteArray out = child.readAllStandardOutput().trimmed();
    bool ok = false;
    resident.kib = out.toLong(&ok);
    if (!ok)
        resident.error = "the measuring process printed no size";
    return resident;
}

// The child's side: the window of `count` failing sites shown, painted and
// settled, then its VmRSS on standard output.
int measure_resident(int count)
{
    const QTemporaryDir home;
    if (!home.isValid())
        return 1;
    bench::PaintWatch watch;
    std::string error;
    auto gui = open_window(home.path(), quiet_sites(count), watch, error);
    if (!gui) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto start = bench::Clock::now();
    while (bench::ms_since(start) < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%ld\n", bench::proc_status_kib("self", "VmRSS"));
    return 0;
}

// The figure a count's row stands beside when it has no bare window: ours
// with fewer sites.
int compared_with(const std::string &name, int count)
{
    if (count == 100000)
        return 10000;
    return name == "window/startup" ? 6 : 1000;
}

void print_rows(const bench::SummaryReporter &reporter, const QString &census,
                const std::vector<int> &counts, const Resident &few, const Resident &many)
{
    for (const int count : counts) {
        const Goals goals = goals_for(count);
        const auto row = [&](const std::string &name, const std::string &measure,
                             const bench::Goal &goal, const std::string &base_what,
                             const std::string &call_what, const std::string &rest_what) {
            const auto result = reporter.result(name + "/" + std::to_string(count));
            if (!result.found)
                return;
            bench::Row out;
            out.measure = "Window, " + sites_text(count) + " sites: " + measure;
            out.error = result.error;
            out.value = result["ours_ms"];
            out.ours = bench::format_ms(out.value);
            out.goal = goal;
            out.note = call_what + " " + bench::format_ms(result["call_ms"]) + ", " + rest_what +
                       " " + bench::format_ms(result["ours_ms"] - result["call_ms"]);
            if (count == counts.front() && count == 10000) {
                // --huge: the 10,000-site figures are the baseline here.
                out.goal = bench::Goal::info();
                out.baseline = "-";
            } else if (count >= 10000) {
                // Beside our own figure with fewer sites: 1,000 for the
                // growth, 6 for the start-up; 10,000 for 100,000.
                const int against = compared_with(name, count);
                const auto base = reporter.result(name + "/" + std::to_string(against));
                out.baseline =
                    bench::format_ms(base["ours_ms"]) + " " + sites_text(against) + " sites";
                out.ratio = base.found && base["ours_ms"] > 0 ? out.value / base["ours_ms"] : -1;
                if (name == "window/startup" && count == 10000) {
                    const auto thousand = reporter.result(name + "/1000");
                    if (thousand.found && thousand["ours_ms"] > 0)
                        out.note += "; " + bench::format_ratio(out.value / thousand["ours_ms"]) +
                                    " the 1,000-site start-up (goal <= 12x)";
                }
            } else {
                out.baseline = bench::format_ms(result["base_ms"]) + " " + base_what;
                out.ratio = result["ratio"];
            }
            if (result["unpainted"] > 0)
                out.note +=
                    "; " + std::to_string(int(result["unpainted"])) + " iterations painted nothing";
            if (name == "window/startup" && !census.isEmpty())
                out.note += (out.note.empty() ? "" : "; ") + census.toStdString();
            bench::print_row(out);
        };
        row("window/result", "one result handled (rows updated, laid out, painted)", goals.result,
            "plain rebuild", "update_status", "then events and paint");
        row("window/tick", "one list flasher tick, all failing (incl. paint)", goals.tick,
            "style sheet per label", "toggle_list_flash", "then events and paint");
        row("window/startup", "start-up to first painted frame", goals.startup, "bare window",
            "constructor", "then show and paint");
    }

    const auto long_tick = reporter.result("window/tick_long_url");
    const auto short_tick = reporter.result("window/tick_short_url");
    if (long_tick.found && short_tick.found) {
        bench::Row out;
        out.measure = "Window, 6 sites: one list flasher tick with a failing 1 MB address";
        out.error = long_tick.error.empty() ? short_tick.error : long_tick.error;
        out.value = long_tick["ours_ms"];
        out.ours = bench::format_ms(out.value);
        out.baseline = bench::format_ms(short_tick["ours_ms"]) + " all addresses short";
        out.ratio = short_tick["ours_ms"] > 0 ? out.value / short_tick["ours_ms"] : -1;
        out.goal = bench::Goal::ratio_at_most(2, "<= 2x short");
        out.note = "incl. paint";
        bench::print_row(out);
    }

    const bool huge = counts.back() == 100000;
    bench::Row memory;
    memory.measure = huge ? "Window, 100,000 sites: memory (VmRSS) once started"
                          : "Window, 10,000 sites: memory (VmRSS) once started";
    memory.error = few.error.empty() ? many.error : few.error;
    memory.value = double(many.kib);
    memory.ours = bench::format_kib(double(many.kib));
    memory.baseline = bench::format_kib(double(few.kib)) + (huge ? " 10,000 sites" : " 6 sites");
    memory.ratio = few.kib > 0 ? double(many.kib) / double(few.kib) : -1;
    memory.goal = huge ? bench::Goal::ratio_at_most(10, "<= 10x 10,000 sites")
                       : bench::Goal::ratio_at_most(2, "<= 2x 6 sites");
    memory.note = "each in a process of its own, first result handled";
    bench::print_row(memory);
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    int resident_sites = 0;
    // --huge: 10,000 and 100,000 sites only, run by hand (tools/bench.sh --huge).
    bool huge = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--resident=", 11) == 0)
            resident_sites = std::atoi(argv[i] + 11);
        if (std::strcmp(argv[i], "--huge") == 0) {
            huge = true;
            // Not a flag Google Benchmark knows.
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    if (!resident_sites)
        benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir root;
    if (!root.isValid())
        return 1;
    // Nothing may touch a real store, before or after a benchmark sets its own.
    bench::use_home(root.path());
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int code = 0;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        app.setQuitOnLastWindowClosed(false);
        const QString base = root.path();
        if (resident_sites) {
            code = measure_resident(resident_sites);
        } else {
            struct Plan {
                int count;
                int result_iterations;
                int tick_iterations;
                int startup_iterations;
            };
            const std::vector<Plan> plans =
                huge ? std::vector<Plan>{{10000, 3, 10, 3}, {100000, 3, 5, 2}}
                     : std::vector<Plan>{
                           {6, 30, 50, 10}, {100, 15, 30, 6}, {1000, 3, 10, 4}, {10000, 3, 10, 4}};
            std::vector<int> counts;
            for (const Plan &plan : plans) {
                counts.push_back(plan.count);
                const int count = plan.count;
                const bool with_bare = count <= 1000;
                const std::string suffix = "/" + std::to_string(count);
                bench::register_timed("window/result" + suffix, plan.result_iterations,
                                      [count, with_bare, base](benchmark::State &state) {
                                          window_result(state, count, with_bare, base);
                                      });
                bench::register_timed("window/tick" + suffix, plan.tick_iterations,
                                      [count, with_bare, base](benchmark::State &state) {
                                          window_tick(state, quiet_sites(count), with_bare, base);
                                      });
                bench::register_timed("window/startup" + suffix, plan.startup_iterations,
                                      [count, with_bare, base](benchmark::State &state) {
                                          window_startup(state, count, with_bare, base);
                                      });
            }
            for (const bool long_url : {false, true}) {
                if (huge)
                    break;
                bench::register_timed(long_url ? "window/tick_long_url" : "window/tick_short_url",
                                      30, [long_url, base](benchmark::State &state) {
                                          window_tick(state, long_url_sites(long_url), false, base);
                                      });
            }

            const QString census = census_check(base);
            bench::SummaryReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            const Resident few = resident_in_child(huge ? 10000 : 6);
            const Resident many = resident_in_child(huge ? 100000 : 10000);
            print_rows(reporter, census, counts, few, many);
            benchmark::Shutdown();
        }
    }
    curl_global_cleanup();
    return code;
}
