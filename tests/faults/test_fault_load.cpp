// A long run of the window's result handling: 1,000 sites, half of them
// flapping between available and unavailable from one result to the next,
// results delivered through the event loop as the worker's signal delivers
// them; then many restarts of the worker. Memory must not keep growing after
// the warm-up, and no thread or worker object may be left behind.
//
// Every result rebuilds all rows, which costs about a second at 1,000 rows,
// so the CI run is smaller: 100 sites, 300 results, 100 restarts (fewer
// still under valgrind).
// tools/fault_matrix.sh sets the full figures through KORVANE_FAULT_LOAD_SITES,
// KORVANE_FAULT_LOAD_RESULTS and KORVANE_FAULT_RESTARTS.

#include "config/build_config.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "tests/faults/fault_support.h"
#include "tests/support/deliver_result.h"
#include "tests/support/monitor_workers.h"
#include "tests/support/store_probe.h"
#include "tests/support/test_main.h"
#include "tests/support/window_view.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using korvane::faults::env_number;
using korvane::faults::rss_kb;
using korvane::faults::signed_mb;
using korvane::faults::task_count;
using korvane::testing::click;
using korvane::testing::list_rows;
using korvane::testing::rows_of;
using korvane::testing::widget;
namespace view = korvane::testing::view;

namespace {

QString site(int i)
{
    return QStringLiteral("http://127.0.0.1:9/load/%1").arg(i, 4, 10, QLatin1Char('0'));
}

// The listed URLs whose label takes the flasher's colour at its next tick,
// after driving that tick.
QStringList flashing_after_a_tick(KorvaneGUI &gui)
{
    view::banner(gui).tick_list_flash();
    QStringList flashing;
    const QStringList listed = view::urls(gui);
    for (int row = 0; row < listed.size(); ++row) {
        QWidget *widget = rows_of(gui).widget(row);
        const QLabel *label =
            widget ? widget->findChild<QLabel *>(QStringLiteral("site_label")) : nullptr;
        if (label && !label->styleSheet().isEmpty())
            flashing.append(listed.at(row));
    }
    return flashing;
}

// Growth allowed between the end of the warm-up and the end of the run.
constexpr qint64 growth_bound_kb = 16 * 1024;
#ifdef Q_OS_WIN
// Room for Wine's own threads in the thread count.
constexpr int wine_threads = 8;
#endif

} // namespace

class TestFaultLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<KorvaneGUI> gui;
    int site_count = 0;

private slots:
    void initTestCase()
    {
        site_count = int(env_number("KORVANE_FAULT_LOAD_SITES", 100));
        QString sql = QString::fromLatin1(korvane::testing::hand_made_schema) +
                      QStringLiteral("INSERT INTO settings VALUES (1, 1, 1000, 15, 1, 1);");
        for (int i = 0; i < site_count; ++i)
            sql += QStringLiteral("INSERT INTO websites (url) VALUES ('%1');").arg(site(i));
        korvane::testing::Probe probe(korvane::build::store_home() +
                                      QStringLiteral("/.korvane/monitor.db"));
        QVERIFY2(probe.exec(sql), probe.error());

        gui = std::make_unique<KorvaneGUI>();
        QCOMPARE(view::urls(*gui).size(), site_count);
        QCOMPARE(view::urls(*gui).value(site_count - 1), site(site_count - 1));
        // Only the fed results arrive: the worker stays paused after its
        // first sweep of the refused loopback addresses.
        QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(*gui, "status_display")->text(),
                                  QStringLiteral("%1 SITE(S) UNAVAILABLE").arg(site_count), 20000);
        click(*gui, "pause_button");
    }
    void cleanupTestCase() { gui.reset(); }

    void flapping_results_keep_memory_flat()
    {
        // Under valgrind a result takes twenty times as long.
        const qint64 results =
            env_number("KORVANE_FAULT_LOAD_RESULTS", korvane::faults::under_valgrind() ? 30 : 300);
        QVERIFY(results >= 20);
        const qint64 warm_up = results / 10;

        QStringList steady;
        QStringList flapping;
        for (int i = 0; i < site_count; ++i)
            (i % 2 == 0 ? steady : flapping).append(site(i));
        const QStringList up = steady + flapping;

        qint64 fed = 0;
        qint64 after_warm_up = 0;
        qint64 warm_up_ms = 0;
        QElapsedTimer clock;
        QEventLoop loop;
        QTimer feeder;
        feeder.setInterval(0);
        connect(&feeder, &QTimer::timeout, &loop, [&] {
            if (fed == results) {
                feeder.stop();
                loop.quit();
                return;
            }
            if (fed == warm_up) {
                after_warm_up = rss_kb();
                warm_up_ms = clock.elapsed();
            }
            // Even results: all up; odd ones: the flapping half down.
            if (fed % 2 == 0)
                korvane::testing::deliver_result(*gui, up, {});
            else
                korvane::testing::deliver_result(*gui, steady, flapping);
            ++fed;
        });
        const qint64 start_kb = rss_kb();
        clock.start();
        feeder.start();
        loop.exec();
        const qint64 elapsed = clock.elapsed();
        // Rows removed by the last rebuild go with the next pass of the loop.
        QTest::qWait(50);
        const qint64 end_kb = rss_kb();

        QCOMPARE(fed, results);
        QCOMPARE(list_rows(*gui), site_count);
        // The last result fed: the flapping half down after an even count.
        const QStringList down = results % 2 == 0 ? flapping : QStringList{};
        QCOMPARE(view::urls_with(*gui, view::Dot::red), down);
        QCOMPARE(flashing_after_a_tick(*gui), down);
        const QString expected_banner =
            results % 2 == 0 ? QStringLiteral("%1 SITE(S) UNAVAILABLE").arg(site_count / 2)
                             : QStringLiteral("ALL SITES AVAILABLE");
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(), expected_banner);

        const double per_result = double(elapsed) / double(results);
        const qint64 growth = end_kb - after_warm_up;
        korvane::faults::report(
            QStringLiteral("Load"),
            QStringLiteral("%1 sites, %2 results, half flapping").arg(site_count).arg(results),
            QStringLiteral("every result handled, banner and rows right"), QStringLiteral("-"),
            QStringLiteral("%1 ms per result (%2 s in all)")
                .arg(per_result, 0, 'f', 1)
                .arg(double(elapsed) / 1000.0, 0, 'f', 1),
            QStringLiteral("RSS %1 in the warm-up (%2 results, %3 ms), %4 after it")
                .arg(signed_mb(after_warm_up - start_kb))
                .arg(warm_up)
                .arg(warm_up_ms)
                .arg(signed_mb(growth)));
        if (korvane::faults::memory_is_measurable())
            QVERIFY2(growth < growth_bound_kb, qPrintable(signed_mb(growth)));
    }

    void restarts_leave_no_thread_behind()
    {
        const qint64 restarts =
            env_number("KORVANE_FAULT_RESTARTS", korvane::faults::under_valgrind() ? 20 : 100);
        // Settle whatever the last worker and the tone started.
        QTest::qWait(200);
        const int threads_before = task_count();
        const qint64 rss_before = rss_kb();
        QCOMPARE(korvane::testing::worker_objects(*gui), 1);

        QElapsedTimer clock;
        clock.start();
        for (qint64 i = 0; i < restarts; ++i) {
            const int old = korvane::testing::worker_number(*gui);
            // The settings as shown, applied again: a restart.
            click(*gui, "apply_button");
            QTRY_VERIFY(!gui->session().restart_pending() &&
                        korvane::testing::worker_number(*gui) != old);
        }
        const qint64 elapsed = clock.elapsed();
        // The last replaced worker is deleted from the event loop.
        QTRY_COMPARE(korvane::testing::worker_objects(*gui), 1);
#ifdef Q_OS_WIN
        // Wine's own pool threads come and go meanwhile, so the count is not
        // exact there; a thread left by each restart would still show.
        qInfo("Windows: threads compared within %d of the count before (Wine's own threads)",
              wine_threads);
        QTRY_VERIFY2(
            task_count() <= threads_before + wine_threads,
            qPrintable(
                QStringLiteral("%1 threads, %2 before").arg(task_count()).arg(threads_before)));
#else
        QTRY_COMPARE(task_count(), threads_before);
#endif
        const qint64 grown = rss_kb() - rss_before;

        korvane::faults::report(
            QStringLiteral("Load"), QStringLiteral("%1 worker restarts").arg(restarts),
            QStringLiteral("1 worker object, %1 threads before and after").arg(task_count()),
            QStringLiteral("-"),
            QStringLiteral("%1 ms per restart").arg(double(elapsed) / double(restarts), 0, 'f', 1),
            QStringLiteral("RSS %1").arg(signed_mb(grown)));
        QVERIFY(gui->session().monitor_worker()->running);
        QVERIFY(gui->session().monitor_worker()->paused);
        QCOMPARE(gui->session().monitor_worker()->urls.size(), site_count);
        if (korvane::faults::memory_is_measurable())
            QVERIFY2(grown < growth_bound_kb, qPrintable(signed_mb(grown)));
    }
};

KORVANE_TEST_MAIN(TestFaultLoad)
#include "test_fault_load.moc"
