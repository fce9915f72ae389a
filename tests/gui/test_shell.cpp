// The window controller's own duties: construction, starting and replacing the
// monitor worker without ever running two at once, and closing only once the
// workers have ended, all while the window keeps responding.
#include "config/build_config.h"
#include "gui/main_window.h"
#include "monitor/korvane_thread.h"
#include "monitor/manual_check_thread.h"
#include "storage/store.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using korvane::testing::TestHttpServer;
using korvane::testing::worker_number;
using korvane::testing::worker_objects;
using korvane::testing::view::Dot;
using ui_test::click;
using ui_test::widget;
namespace view = korvane::testing::view;

namespace {

// Writes the store the next window will open.
void seed_store(const std::vector<korvane::store::Site> &sites,
                const korvane::store::Settings &settings)
{
    korvane::testing::seed_home_store(sites, settings);
}

korvane::store::Settings quick_settings(qint64 timeout_seconds)
{
    korvane::store::Settings settings;
    settings.timeout_seconds = timeout_seconds;
    settings.sound_enabled = false;
    return settings;
}

// Counts how long the event loop went without running a 10 ms timer.
class StallProbe {
public:
    StallProbe()
    {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
        since_.start();
        timer_.start(10);
    }
    qint64 longest_ms() const { return std::max(longest_, since_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace

class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;

private slots:
    void init()
    {
        QDir(korvane::build::store_home() + QStringLiteral("/.korvane")).removeRecursively();
        server = std::make_unique<TestHttpServer>();
    }
    void cleanup() { server.reset(); }

    void constructs_with_title_geometry_and_a_first_worker()
    {
        KorvaneGUI window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Korvane"));
        QCOMPARE(window.geometry(), QRect(10, 35, 900, 950));
        // An empty store takes the built-in sites.
        QCOMPARE(view::urls(window), korvane::build::default_websites());
        QCOMPARE(ui_test::stored_urls(), korvane::build::default_websites());
        QVERIFY(window.session().monitor_worker());
        QCOMPARE(window.session().monitor_worker()->urls, korvane::build::default_websites());
        QCOMPARE(window.session().monitor_worker()->interval_minutes, qint64(15));
        QCOMPARE(window.session().monitor_worker()->timeout_seconds, qint64(10));
        QVERIFY(!window.session().monitor_worker()->paused);
        const korvane::StatusBanner &banner = view::banner(window);
        QVERIFY(banner.list_flasher().isActive());
        QCOMPARE(banner.list_flasher().interval(), 500);
        QVERIFY(!banner.alert_flasher().isActive());
        QCOMPARE(banner.alert_flasher().interval(), 500);
        QVERIFY(window.session().countdown_timer()->isActive());
        QCOMPARE(window.session().countdown_timer()->interval(), 1000);
    }

    void countdown_shows_the_built_in_interval_until_the_first_tick()
    {
        korvane::store::Settings settings = quick_settings(1);
        settings.interval_minutes = 2;
        seed_store({{server->url(QStringLiteral("/200")), true}}, settings);
        KorvaneGUI window;
        QCOMPARE(widget<QLabel>(window, "countdown_label")->text(),
                 QStringLiteral("Next check: 15:00"));
        // The first tick counts down from the stored interval.
        window.session().tick_countdown();
        QCOMPARE(widget<QLabel>(window, "countdown_label")->text(),
                 QStringLiteral("Next check: 01:59"));
    }

    void disabled_sites_are_not_requested()
    {
        const QString on = server->url(QStringLiteral("/200"));
        const QString off = server->url(QStringLiteral("/404"));
        seed_store({{off, false}, {on, true}}, quick_settings(1));
        KorvaneGUI window;
        QCOMPARE(view::urls(window), (QStringList{off, on}));
        QCOMPARE(window.session().monitor_worker()->urls, QStringList{on});
        QTRY_COMPARE(view::urls_with(window, Dot::green), QStringList{on});
        QCOMPARE(view::urls_with(window, Dot::yellow), QStringList{off});
        QCOMPARE(server->requests(), QStringList{QStringLiteral("/200")});
    }

    void restart_during_a_sweep_waits_without_blocking_and_starts_one_worker()
    {
        const QString hang = server->url(QStringLiteral("/hang"));
        seed_store({{hang, true}}, quick_settings(1));
        KorvaneGUI window;
        const int old = worker_number(window);
        QTRY_COMPARE(server->requests().size(), 1); // the first sweep hangs

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        // The settings as shown, applied twice: each asks for a restart.
        click(window, "apply_button");
        click(window, "apply_button");
        QVERIFY(clock.elapsed() < 200);
        QCOMPARE(worker_number(window), old); // still ending its sweep
        // The state at the moment the new worker starts is what it gets.
        const QString added = server->url(QStringLiteral("/200"));
        widget<QLineEdit>(window, "site_input")->setText(added);
        click(window, "add_button"); // restarts once more

        QTRY_VERIFY_WITH_TIMEOUT(worker_number(window) != old, 5000);
        // All three restarts ended in this one new worker.
        QCOMPARE(worker_number(window), old + 1);
        QCOMPARE(window.session().monitor_worker()->urls, (QStringList{hang, added}));
        QTRY_COMPARE(worker_objects(window), 1);
        // The old worker's last result was still handled.
        QTRY_COMPARE(widget<QLabel>(window, "status_display")->text(),
                     QStringLiteral("1 SITE(S) UNAVAILABLE"));
        QCOMPARE(view::dot(window, hang), Dot::red);
        QVERIFY2(probe.longest_ms() < 300, qPrintable(QString::number(probe.longest_ms())));
        // Two workers never swept at once: the hanging site was never asked twice at a time.
        QTRY_COMPARE(server->requests().size(), 3);
        QCOMPARE(server->max_concurrent(), 1);
    }

    void pausing_then_restarting_starts_a_paused_worker()
    {
        const QString site = server->url(QStringLiteral("/200"));
        seed_store({{site, true}}, quick_settings(1));
        KorvaneGUI window;
        QTRY_COMPARE(server->requests().size(), 1);
        click(window, "pause_button");
        QVERIFY(window.session().monitor_worker()->paused);
        const int old = worker_number(window);
        click(window, "apply_button");
        QTRY_VERIFY(worker_number(window) != old);
        QVERIFY(window.session().monitor_worker()->paused);
        QTest::qWait(500);
        QCOMPARE(server->requests().size(), 1);
    }

    void close_abandons_the_sweep_while_responding()
    {
        const QString hang = server->url(QStringLiteral("/hang"));
        seed_store({{hang, true}}, quick_settings(1));
        auto window = std::make_unique<KorvaneGUI>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(server->requests().size(), 1);

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!window->close()); // the sweep is still under way
        QVERIFY(window->isVisible());
        click(*window, "apply_button"); // nothing starts once closing has begun
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
        // The request is given up, not waited out (its timeout is 1 s).
        QVERIFY2(clock.elapsed() < 800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!window->session().monitor_worker());
        QVERIFY(!window->session().store_open());
        QVERIFY2(probe.longest_ms() < 300, qPrintable(QString::number(probe.longest_ms())));
        QTRY_COMPARE(worker_objects(*window), 0);
        QCOMPARE(server->requests().size(), 1);
    }

    void close_during_a_manual_check_ends_it_cleanly()
    {
        const QString hang = server->url(QStringLiteral("/hang"));
        korvane::store::Settings settings = quick_settings(5);
        seed_store({{hang, true}}, settings);
        auto window = std::make_unique<KorvaneGUI>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(server->requests().size(), 1);
        // Let the monitor's own sweep end, so only the manual check is left
        // under way (the monitor's wait ends at once).
        QSignalSpy results(&window->session(), &korvane::MonitorSession::result_arrived);
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 8000);

        QVERIFY(window->session().check_now());
        QPointer<ManualCheckThread> check = window->findChild<ManualCheckThread *>();
        QVERIFY(check);
        QTRY_COMPARE(server->requests().size(), 2);
        QElapsedTimer clock;
        clock.start();
        window->close();
        // Cancelled rather than waited out: well before its 5 s timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 4000);
        QVERIFY(clock.elapsed() < 4000);
        QTRY_VERIFY(!check); // disposed of once ended
        QCOMPARE(widget<QLabel>(*window, "status_label")->text(),
                 QStringLiteral("Checking now..."));
    }
};

KORVANE_TEST_MAIN(TestShell)
#include "test_shell.moc"
