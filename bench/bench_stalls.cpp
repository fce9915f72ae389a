// The stall probe: the longest gap between ticks of a 10 ms timer on the UI
// thread while the window goes through the events that could block it. Each
// event gets a window of its own on a freshly seeded store.

#include "bench/bench_common.h"
#include "bench/loopback_server.h"
#include "bench/window_support.h"
#include "compat/audio_output.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "gui/status_banner.h"
#include "monitor/korvane_thread.h"
#include "storage/json_io.h"
#include "tests/support/deliver_result.h"
#include "tests/support/window_widgets.h"
#include "tone/tone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>

namespace bench = korvane::bench;
namespace store = korvane::store;
using korvane::testing::rows_of;
using korvane::testing::trigger;
using korvane::testing::widget;

namespace {

// Ticks every 10 ms and keeps the longest gap between two ticks, overall
// and since the last mark.
class GapProbe : public QObject {
public:
    GapProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        last_ = bench::Clock::now();
        longest_ = 0;
        longest_since_mark_ = 0;
        timer_.start();
    }
    void stop()
    {
        tick();
        timer_.stop();
    }
    void mark() { longest_since_mark_ = 0; }
    // A mark that also counts the next gap from now: what ran before it, on
    // this thread, is left out of the gaps since the mark.
    void mark_now()
    {
        last_ = bench::Clock::now();
        longest_since_mark_ = 0;
    }
    double longest() const { return longest_; }
    double longest_since_mark() const { return longest_since_mark_; }

private:
    void tick()
    {
        const double gap = bench::ms_since(last_);
        last_ = bench::Clock::now();
        longest_ = std::max(longest_, gap);
        longest_since_mark_ = std::max(longest_since_mark_, gap);
    }

    QTimer timer_;
    bench::Clock::time_point last_;
    double longest_ = 0;
    double longest_since_mark_ = 0;
};

// Answers the dialogs the commands open, as the user would: a file dialog
// with `file`, a question with Yes.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(QString file, std::function<void()> on_answer)
        : file_(std::move(file))
        , on_answer_(std::move(on_answer))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(10);
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || handled_.contains(modal))
            return;
        handled_.append(modal);
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The whole path typed into the name field, as a user would:
            // selectFile alone is not always taken while the folder is read.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(file_);
            else
                dialog->selectFile(file_);
            on_answer_();
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QAbstractButton *button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            on_answer_();
            if (button)
                button->click();
            else
                box->close();
        }
    }

    QString file_;
    std::function<void()> on_answer_;
    QTimer timer_;
    QList<QPointer<QWidget>> handled_;
};

struct Outcome {
    double idle_gap = 0;   // the longest gap over the same time before the event
    double longest = 0;    // during the event
    double after_mark = 0; // from the dialog's answer on, where there is one
    double took_ms = 0;    // until the event's end was seen
    bool ended = false;
    std::string error;
};

// Runs the event loop until `done` or `limit_ms`, then `tail_ms` more.
bool run_until(const std::function<bool()> &done, int limit_ms, int tail_ms, double &took_ms)
{
    const auto start = bench::Clock::now();
    bool ended = false;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!ended && done()) {
            ended = true;
            took_ms = bench::ms_since(start);
        }
        if ((ended && bench::ms_since(start) >= took_ms + tail_ms) ||
            bench::ms_since(start) > limit_ms)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return ended;
}

void run_idle(int ms)
{
    double unused = 0;
    run_until([] { return false; }, ms, 0, unused);
}

Outcome probe(const std::function<void()> &trigger, const std::function<bool()> &done, int limit_ms,
              int tail_ms, GapProbe &gaps)
{
    Outcome outcome;
    gaps.start();
    run_idle(500);
    gaps.stop();
    outcome.idle_gap = gaps.longest();

    gaps.start();
    QTimer::singleShot(0, trigger);
    outcome.ended = run_until(done, limit_ms, tail_ms, outcome.took_ms);
    gaps.stop();
    outcome.longest = gaps.longest();
    outcome.after_mark = gaps.longest_since_mark();
    if (!outcome.ended)
        outcome.error = "did not end within " + std::to_string(limit_ms / 1000) + " s";
    return outcome;
}

bool wait_for(const std::function<bool()> &condition, int limit_ms)
{
    double unused = 0;
    return run_until(condition, limit_ms, 0, unused);
}

// The window on a seeded store, with its first result handled before it is
// shown when `first_result` (so that a long rebuild of the rows is setup,
// not part of an event), and shown.
std::unique_ptr<KorvaneGUI> open_window(const QString &home, const QStringList &sites,
                                        const store::Settings &settings, bool first_result,
                                        std::string &error)
{
    auto gui = bench::open_seeded_window(home, sites, settings, error);
    if (!gui)
        return nullptr;
    if (first_result &&
        !wait_for([&] { return gui->session().last_result().unavailable.size() == sites.size(); },
                  20000)) {
        error = "the first result did not arrive";
        return nullptr;
    }
    gui->show();
    wait_for([] { return false; }, 200);
    return gui;
}

void print(const std::string &measure, const Outcome &outcome, const std::string &note)
{
    bench::Row row;
    row.measure = "Stall probe: " + measure;
    row.error = outcome.error;
    row.value = outcome.longest;
    row.ours = bench::format_ms(outcome.longest) + " longest gap";
    row.baseline = bench::format_ms(outcome.idle_gap) + " at rest";
    row.ratio = outcome.longest / outcome.idle_gap;
    row.goal = bench::Goal::value_below(100, "< 100 ms");
    row.note = note;
    bench::print_row(row);
}

std::string seconds_text(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    return text;
}

// The monitor's sweep is in a request that never answers (cut after 2 s), or
// in a redirect chain whose hops each wait 1.5 s, when `action` comes; the
// probe runs until `done`.
struct Hang {
    const char *path;
    int slow_hop_ms = 0; // a chain of slow-N hops when set
};

Outcome during_hang(const QString &root, const Hang &hang, GapProbe &gaps,
                    const std::function<void(KorvaneGUI &)> &action,
                    const std::function<bool(KorvaneGUI &, const bench::LoopbackServer &)> &done,
                    const std::string &measure, const std::string &what_ended)
{
    const QTemporaryDir home(root + QStringLiteral("/hang-XXXXXX"));
    bench::LoopbackServer server;
    server.set_slow_hop_ms(hang.slow_hop_ms);
    const QStringList sites{QString::fromStdString(server.url("127.0.0.1", hang.path))};
    std::string error;
    auto gui = open_window(home.path(), sites, bench::quiet_settings(2), false, error);
    Outcome outcome;
    // A chain is caught a few hops in, in the middle of a hop's wait.
    const auto waiting = [&] {
        return hang.slow_hop_ms > 0 ? server.slow_requests() >= 3 : server.hang_requests() >= 1;
    };
    if (gui && !wait_for(waiting, 10000))
        error = "the worker's request did not arrive";
    if (gui && hang.slow_hop_ms > 0)
        wait_for([] { return false; }, hang.slow_hop_ms / 2);
    if (gui && error.empty())
        outcome =
            probe([&] { action(*gui); }, [&] { return done(*gui, server); }, 10000, 200, gaps);
    outcome.error = error.empty() ? outcome.error : error;
    print(measure, outcome,
          what_ended + " after " + seconds_text(outcome.took_ms) + " (request timeout 2 s)");
    server.set_hanging(false);
    return outcome;
}

// A restart: the probe runs until the new worker's request arrives.
void restart_during_hang(const QString &root, GapProbe &gaps)
{
    during_hang(
        root, {"/r/hang"}, gaps,
        [](KorvaneGUI &gui) { korvane::testing::click(gui, "apply_button"); },
        [](KorvaneGUI &, const bench::LoopbackServer &server) {
            return server.hang_requests() >= 2;
        },
        "restart while the worker hangs in a request", "new worker");
}

// Closing: the window must stay responsive until the worker has ended and
// the window has closed, and that must take well under a second.
void close_during(const QString &root, const Hang &hang, const std::string &what, GapProbe &gaps)
{
    const Outcome outcome = during_hang(
        root, hang, gaps, [](KorvaneGUI &gui) { gui.close(); },
        [](KorvaneGUI &gui, const bench::LoopbackServer &) {
            return !gui.isVisible() && !gui.session().store_open() &&
                   !gui.session().monitor_worker();
        },
        "closing while " + what, "closed");
    bench::Row row;
    row.measure = "Close: window gone, worker ended, store closed, while " + what;
    row.error = outcome.error;
    row.value = outcome.took_ms;
    row.ours = bench::format_ms(outcome.took_ms);
    row.baseline = "-";
    row.goal = bench::Goal::value_below(1000, "< 1 s");
    row.note = "request timeout 2 s";
    bench::print_row(row);
}

void ten_second_tone(const QString &root, GapProbe &gaps)
{
    const QTemporaryDir home(root + QStringLiteral("/tone-XXXXXX"));
    store::Settings settings = bench::quiet_settings(0);
    settings.sound_enabled = true;
    settings.beep_duration = 10;
    std::string error;
    auto gui =
        open_window(home.path(), bench::numbered_urls(QStringLiteral("http://127.0.0.1:9/t"), 6),
                    settings, true, error);
    Outcome outcome;
    bool played = false;
    if (gui) {
        const auto start = bench::Clock::now();
        outcome = probe(
            [&] {
                auto *banner =
                    gui->findChild<korvane::StatusBanner *>(QStringLiteral("status_banner"));
                banner->play_alert_sound(gui->session().settings());
                played = banner->tone().is_playing();
            },
            [&] { return bench::ms_since(start) > 10500; }, 15000, 0, gaps);
    }
    outcome.error = error.empty() ? outcome.error : error;
    const bool device = !korvane::compat::default_audio_output().isNull();
    print("a 10 s tone", outcome,
          played ? "played on the audio device"
                 : (device ? "the tone did not start on the audio device"
                           : "no audio device here: the desktop beep stood in"));
}

std::string sites_text(int count)
{
    std::string text = std::to_string(count);
    for (int at = int(text.size()) - 3; at > 0; at -= 3)
        text.insert(std::size_t(at), ",");
    return text;
}

// How long the handler itself took, by event and number of sites, for the
// rows that compare the costs at 1,000 and 10,000 sites.
using Costs = std::map<std::string, std::map<int, double>>;

bool write_import_file(const QString &file, const bench::LoopbackServer &server,
                       const std::string &prefix, int count)
{
    korvane::json_io::Snapshot snapshot;
    for (int i = 0; i < count; ++i)
        snapshot.websites.push_back({QString::fromStdString(server.url(
                                         "127.0.0.1", "/" + prefix + std::to_string(i) + "/hang")),
                                     true});
    snapshot.settings = bench::quiet_settings(10);
    QFile out(file);
    const std::string text = korvane::json_io::export_text(snapshot);
    return out.open(QIODevice::WriteOnly) &&
           out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Runs import_database with the dialog answered `file`; the time it took
// after the answer in `work_ms`.
Outcome import_through_dialog(KorvaneGUI &gui, const QString &file, int count, int requests,
                              const bench::LoopbackServer &server, GapProbe &gaps, double &work_ms)
{
    bench::Clock::time_point answered;
    DialogDriver driver(file, [&] {
        gaps.mark();
        answered = bench::Clock::now();
    });
    Outcome outcome = probe(
        [&] {
            trigger(gui, "import_action");
            work_ms = bench::ms_since(answered);
        },
        [&] {
            return int(gui.session().sites().size()) == count &&
                   server.hang_requests() >= std::uint64_t(requests) &&
                   !QApplication::activeModalWidget();
        },
        60000, 300, gaps);
    if (outcome.ended && widget<QLabel>(gui, "status_label")->text() !=
                             QLatin1String("Database imported successfully"))
        outcome.error =
            "the import failed: " + widget<QLabel>(gui, "status_label")->text().toStdString();
    return outcome;
}

// An import of `count` sites through the file dialog, into a window of 6
// sites or (`repeated`) into one whose sites an earlier import of as many
// brought. The sites hang, so the new worker's first sweep cannot bring a
// result into the measurement.
void import_sites(const QString &root, GapProbe &gaps, int count, bool repeated, Costs &costs)
{
    const QTemporaryDir home(root + QStringLiteral("/import-XXXXXX"));
    bench::LoopbackServer server;
    const QString first = home.path() + QStringLiteral("/first.json");
    const QString file = home.path() + QStringLiteral("/import.json");
    if (!write_import_file(first, server, "f", count) ||
        !write_import_file(file, server, "m", count))
        return;
    std::string error;
    auto gui =
        open_window(home.path(), bench::numbered_urls(QStringLiteral("http://127.0.0.1:9/i"), 6),
                    bench::quiet_settings(0), true, error);
    Outcome outcome;
    double work_ms = -1;
    if (gui && repeated) {
        double unused = 0;
        const Outcome earlier = import_through_dialog(*gui, first, count, 1, server, gaps, unused);
        if (!earlier.error.empty())
            error = "the earlier import: " + earlier.error;
    }
    if (gui && error.empty())
        outcome = import_through_dialog(*gui, file, count, repeated ? 2 : 1, server, gaps, work_ms);
    outcome.error = error.empty() ? outcome.error : error;
    const std::string what = repeated ? "an import of " + sites_text(count) +
                                            " sites replacing as many an earlier import built"
                                      : "an import of " + sites_text(count) + " sites";
    print(what, outcome, "import_database after the dialog's answer: " + bench::format_ms(work_ms));
    if (outcome.error.empty())
        costs[repeated ? "a repeated import" : "an import"][count] = work_ms;
    server.set_hanging(false);
}

// A reset from `count` sites, the question answered Yes, until the
// defaults' first result (with its tone) has been handled.
void reset_from(const QString &root, GapProbe &gaps, int count, Costs &costs)
{
    const QTemporaryDir home(root + QStringLiteral("/reset-XXXXXX"));
    std::string error;
    auto gui = open_window(home.path(),
                           bench::numbered_urls(QStringLiteral("http://127.0.0.1:9/r"), count),
                           bench::quiet_settings(0), true, error);
    Outcome outcome;
    double work_ms = -1;
    if (gui) {
        bench::Clock::time_point answered;
        DialogDriver driver(QString(), [&] {
            gaps.mark();
            answered = bench::Clock::now();
        });
        const QStringList defaults = gui->session().default_sites();
        outcome = probe(
            [&] {
                trigger(*gui, "reset_action");
                work_ms = bench::ms_since(answered);
            },
            [&] {
                return gui->session().sites().size() == std::size_t(defaults.size()) &&
                       gui->session().enabled_urls() == defaults &&
                       gui->session().last_result().unavailable.size() == defaults.size() &&
                       !QApplication::activeModalWidget();
            },
            30000, 300, gaps);
    }
    outcome.error = error.empty() ? outcome.error : error;
    print("a reset (from " + sites_text(count) + " sites)", outcome,
          "reset_database after the answer: " + bench::format_ms(work_ms) +
              (outcome.idle_gap >= 100 ? "; at rest (" + sites_text(count) +
                                             " failing rows, the list flasher running) the window "
                                             "already stalls " +
                                             bench::format_ms(outcome.idle_gap)
                                       : std::string()));
    if (outcome.error.empty())
        costs["a reset"][count] = work_ms;
}

// Start-up with `count` failing sites: from the moment the event loop can
// first run, once the window is made and shown (in the program, `exec`),
// through the first frame, the first result and the list flasher's first
// ticks. The construction before it is one stretch in which no event can run
// in the program either; its length is in the note, and the whole start to
// the first frame is the window's start-up row (bench_window.cpp).
void startup_with(const QString &root, GapProbe &gaps, int count)
{
    const QTemporaryDir home(root + QStringLiteral("/startup-XXXXXX"));
    bench::seed_store(home.path(),
                      bench::numbered_urls(QStringLiteral("http://127.0.0.1:9/s"), count),
                      bench::quiet_settings(0));
    bench::use_home(home.path());
    bench::PaintWatch watch;
    std::unique_ptr<KorvaneGUI> gui;
    Outcome outcome;
    gaps.start();
    run_idle(500);
    gaps.stop();
    outcome.idle_gap = gaps.longest();
    double first_frame_ms = 0;
    double construction_ms = 0;
    gaps.start();
    QTimer::singleShot(0, [&] {
        const auto began = bench::Clock::now();
        gui = std::make_unique<KorvaneGUI>();
        watch.watch(gui.get());
        gui->show();
        construction_ms = bench::ms_since(began);
        gaps.mark_now();
    });
    const bool painted =
        run_until([&] { return gui && watch.paints() > 0; }, 60000, 0, first_frame_ms);
    // Found once: the poll below runs every 5 ms on the thread it measures.
    const korvane::SiteRows *rows = painted ? &rows_of(*gui) : nullptr;
    outcome.ended =
        painted && run_until(
                       [&] {
                           return gui->session().last_result().unavailable.size() == count &&
                                  !rows->flashing_rows().isEmpty();
                       },
                       30000, 1200, outcome.took_ms);
    gaps.stop();
    outcome.longest = gaps.longest_since_mark();
    if (!outcome.ended)
        outcome.error = "the first result did not arrive";
    print("start-up with " + sites_text(count) + " failing sites, from the event loop's start",
          outcome,
          "before it the constructor and show " + bench::format_ms(construction_ms) +
              " (before exec in the program); first frame after " +
              bench::format_ms(first_frame_ms) +
              "; then the first result and the flasher's ticks for 1.2 s after it");
}

// A result with every site failing, then the flasher's ticks for 1.2 s.
void result_and_ticks(const QString &root, GapProbe &gaps, int count)
{
    const QTemporaryDir home(root + QStringLiteral("/result-XXXXXX"));
    const QStringList sites = bench::numbered_urls(QStringLiteral("http://127.0.0.1:9/t"), count);
    std::string error;
    auto gui = open_window(home.path(), sites, bench::quiet_settings(0), true, error);
    Outcome outcome;
    if (gui) {
        const auto start = bench::Clock::now();
        outcome = probe([&] { korvane::testing::deliver_result(*gui, {}, sites); },
                        [&] { return bench::ms_since(start) > 1200; }, 10000, 0, gaps);
    }
    outcome.error = error.empty() ? outcome.error : error;
    print("a result and the flasher's ticks (" + sites_text(count) + " sites failing)", outcome,
          "1.2 s from the result on");
}

// The handlers' own time at ten times the sites (`fewer` against `more`): no
// cost may grow faster than the sites.
void print_costs(const Costs &costs, int fewer, int more)
{
    for (const auto &[event, by_count] : costs) {
        const auto few = by_count.find(fewer);
        const auto many = by_count.find(more);
        if (few == by_count.end() || many == by_count.end())
            continue;
        bench::Row row;
        row.measure = "Cost of " + event + ", " + sites_text(more) + " sites";
        row.value = many->second;
        row.ours = bench::format_ms(many->second);
        row.baseline = bench::format_ms(few->second) + " " + sites_text(fewer) + " sites";
        row.ratio = few->second > 0 ? many->second / few->second : -1;
        row.goal = bench::Goal::ratio_at_most(12, "<= 12x " + sites_text(fewer) + " sites");
        row.note = "the handler after the dialog's answer";
        bench::print_row(row);
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir root;
    if (!root.isValid())
        return 1;
    bench::use_home(root.path());
    curl_global_init(CURL_GLOBAL_DEFAULT);
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        app.setQuitOnLastWindowClosed(false);
        GapProbe gaps;
        // --huge: only the probes that grow with the sites, at 10,000 and
        // 100,000 of them.
        const bool huge = QCoreApplication::arguments().contains(QStringLiteral("--huge"));
        if (!huge) {
            restart_during_hang(root.path(), gaps);
            close_during(root.path(), {"/c/hang"}, "a sweep hangs", gaps);
            close_during(root.path(), {"/c/slow-30", 1500},
                         "a sweep follows a redirect chain (30 hops, 1.5 s each)", gaps);
            ten_second_tone(root.path(), gaps);
        }
        const int fewer = huge ? 10000 : 1000;
        const int more = fewer * 10;
        Costs costs;
        for (const int count : {fewer, more}) {
            startup_with(root.path(), gaps, count);
            result_and_ticks(root.path(), gaps, count);
            import_sites(root.path(), gaps, count, false, costs);
            import_sites(root.path(), gaps, count, true, costs);
            reset_from(root.path(), gaps, count, costs);
        }
        print_costs(costs, fewer, more);
    }
    curl_global_cleanup();
    return 0;
}
