/*
 * Runs a worker thread that sweeps a list of sites, waits out an interval and sweeps again, and
 * checks when its results arrive, how it pauses and how it ends. The worker tests connect a
 * Recorder before start(), so that an early result is not missed, and end the thread with stop(),
 * which finishes a sweep under way, or abandon(), which drops it. Results cross threads as queued
 * events, so a test sees them only while its own event loop runs: in qWait, a spy's wait or a QTRY
 * macro. The length of the wait is checked on its own through wait_slices.
 */
#include "monitor/korvane_thread.h"
#include "tests/support/process_cpu.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <ctime>
#include <limits>
#include <memory>

using korvane::testing::TestHttpServer;

// Receives the worker's results the way the window does: queued, on the
// test's thread.
class Recorder : public QObject {
    Q_OBJECT

public:
    // One emission of status_updated, with its arrival time in milliseconds since the Recorder was
    // made and whether the slot ran on the Recorder's thread.
    struct Result {
        QStringList available;
        QStringList unavailable;
        qint64 at_ms;
        bool on_own_thread;
    };

    explicit Recorder(KorvaneThread &worker)
    {
        // Started here and not in the worker, so at_ms also counts the time the thread takes to
        // start.
        clock.start();
        connect(&worker, &KorvaneThread::status_updated, this, &Recorder::record);
    }

    QVector<Result> results;
    QElapsedTimer clock;

signals:
    void recorded();

private slots:
    void record(const QStringList &available, const QStringList &unavailable)
    {
        // thread() is the thread the Recorder belongs to; a direct call from the worker's thread
        // would make the last field false.
        results.append(
            {available, unavailable, clock.elapsed(), QThread::currentThread() == thread()});
        // Emitted after the append, so a spy woken by it finds the result already in the list.
        emit recorded();
    }
};

class TestKorvaneThread : public QObject {
    Q_OBJECT

private slots:
    void wait_slices_data()
    {
        // 600 slices make a minute, so one slice stands for 100 ms. The largest interval that
        // multiplies exactly is max / 600 = 15372286728091293, giving 9223372036854775800; one
        // minute more would overflow qint64, and the count must stay at max instead of wrapping to
        // a negative number.
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        QTest::addColumn<qint64>("interval_minutes");
        QTest::addColumn<qint64>("slices");
        // Zero and negative intervals give one slice, not none, which is what keeps the worker's
        // loop from spinning.
        QTest::newRow("0") << qint64(0) << qint64(1);
        QTest::newRow("-1") << qint64(-1) << qint64(1);
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << qint64(1);
        QTest::newRow("1") << qint64(1) << qint64(600);
        QTest::newRow("15") << qint64(15) << qint64(9000);
        QTest::newRow("largest exact") << max / 600 << (max / 600) * 600;
        QTest::newRow("one past exact") << max / 600 + 1 << max;
        QTest::newRow("highest") << max << max;
    }
    void wait_slices()
    {
        QFETCH(qint64, interval_minutes);
        QFETCH(qint64, slices);
        QCOMPARE(KorvaneThread::wait_slices(interval_minutes), slices);
    }

    void worker_without_sites_reports_at_once()
    {
        // The arguments are the sites, the interval in minutes and the request timeout. With 15
        // minutes between sweeps, only the first sweep can report during the test.
        KorvaneThread worker({}, 15, 10);
        Recorder recorder(worker);
        QSignalSpy spy(&recorder, &Recorder::recorded);
        worker.start();
        QVERIFY(spy.wait(2000));
        worker.stop();

        QCOMPARE(recorder.results.size(), 1);
        QVERIFY(recorder.results.at(0).available.isEmpty());
        QVERIFY(recorder.results.at(0).unavailable.isEmpty());
        // Far below the interval, so the first sweep came before the wait and not after it.
        QVERIFY(recorder.results.at(0).at_ms < 500);
        QVERIFY(recorder.results.at(0).on_own_thread);
    }

    void stop_while_waiting_is_quick_and_final()
    {
        KorvaneThread worker({}, 15, 10);
        Recorder recorder(worker);
        QSignalSpy spy(&recorder, &Recorder::recorded);
        worker.start();
        QVERIFY(spy.wait(2000));

        QTest::qWait(150); // well into the wait
        QElapsedTimer clock;
        clock.start();
        worker.stop();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        // Holds as soon as stop() returns: it waits for the thread to end and does not just ask it
        // to.
        QVERIFY(worker.isFinished());

        // Runs the event loop, so that a late second result would be delivered and counted.
        QTest::qWait(300);
        QCOMPARE(recorder.results.size(), 1);
    }

    // The sweep in progress is finished, every URL of it, and its result
    // still arrives.
    void stop_during_a_sweep_waits_for_it()
    {
        TestHttpServer server;
        const QStringList sites{server.url("/hang"), server.url("/200")};
        KorvaneThread worker(sites, 15, 1);
        Recorder recorder(worker);
        worker.start();
        // stop() must come while /hang is still unanswered; called earlier, it could find no sweep
        // to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(), QStringList{"/hang"}, 3000);

        QElapsedTimer clock;
        clock.start();
        worker.stop();
        const qint64 stopping = clock.elapsed();
        // /hang holds the sweep for its timeout of one second. At least half of that must pass
        // inside stop(), or the sweep was cut short; the upper bound leaves room for a slow
        // machine.
        QVERIFY2(stopping >= 500, qPrintable(QString::number(stopping)));
        QVERIFY2(stopping < 4000, qPrintable(QString::number(stopping)));
        QCOMPARE(server.requests(), (QStringList{"/hang", "/200"}));

        // The result was queued while stop() blocked this thread, so it arrives only now that
        // events run again.
        QTRY_COMPARE(recorder.results.size(), 1);
        QCOMPARE(recorder.results.at(0).available, QStringList{server.url("/200")});
        QCOMPARE(recorder.results.at(0).unavailable, QStringList{server.url("/hang")});
        QTest::qWait(200);
        QCOMPARE(recorder.results.size(), 1);
    }

    // On close: the request under way is given up, the rest of the sweep
    // skipped, and nothing is reported.
    void abandon_during_a_sweep_ends_it_at_once()
    {
        TestHttpServer server;
        const QStringList sites{server.url("/hang"), server.url("/200")};
        KorvaneThread worker(sites, 15, 10);
        Recorder recorder(worker);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(), QStringList{"/hang"}, 3000);

        QElapsedTimer clock;
        clock.start();
        worker.abandon();
        // Unlike the tests of stop(), this one waits for the thread itself after the call. The
        // timeout is 10 here, so ending within a second cannot come from /hang timing out.
        QVERIFY(worker.wait(5000));
        const qint64 stopping = clock.elapsed();
        QVERIFY2(stopping < 1000, qPrintable(QString::number(stopping)));
        QTest::qWait(200);
        QCOMPARE(server.requests(), QStringList{"/hang"});
        QCOMPARE(recorder.results.size(), 0);
    }

    // Resuming does not sweep at once: the wait in progress runs out first.
    void resumed_worker_waits_out_its_interval()
    {
        TestHttpServer server;
        KorvaneThread worker({server.url("/200")}, 1, 10);
        Recorder recorder(worker);
        // Set before start(), so that even the first sweep is held back.
        worker.paused = true;
        worker.start();
        QTest::qWait(300);
        worker.paused = false;
        // One second in all has passed of a wait of 600 slices, so a sweep by now would mean that
        // resuming had cut the wait short.
        QTest::qWait(700);
        QElapsedTimer clock;
        clock.start();
        worker.stop();
        QVERIFY(clock.elapsed() < 500);

        QTest::qWait(100);
        QVERIFY(recorder.results.isEmpty());
        QVERIFY(server.requests().isEmpty());
    }

    void paused_worker_sweeps_when_its_wait_ends()
    {
        TestHttpServer server;
        // Interval 0 means waits of a single slice, so the worker looks at the flag again soon
        // after it is cleared.
        KorvaneThread worker({server.url("/200")}, 0, 10);
        Recorder recorder(worker);
        QSignalSpy spy(&recorder, &Recorder::recorded);
        worker.paused = true;
        worker.start();
        QTest::qWait(500);
        QVERIFY(recorder.results.isEmpty());
        QVERIFY(server.requests().isEmpty());

        worker.paused = false;
        QVERIFY(spy.wait(1000));
        worker.stop();
        QCOMPARE(recorder.results.at(0).available, QStringList{server.url("/200")});
    }

    // An interval of zero or less still sleeps one slice between sweeps,
    // paused or not: a handful of results a second, and an idle processor.
    void short_interval_still_sleeps_data()
    {
        QTest::addColumn<qint64>("interval_minutes");
        QTest::addColumn<bool>("paused");
        QTest::newRow("0") << qint64(0) << false;
        QTest::newRow("-1") << qint64(-1) << false;
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << false;
        QTest::newRow("0 paused") << qint64(0) << true;
        QTest::newRow("-1 paused") << qint64(-1) << true;
    }
    void short_interval_still_sleeps()
    {
        QFETCH(qint64, interval_minutes);
        QFETCH(bool, paused);
        // Timeout 0: every sweep is instant, so only the slice can slow the loop.
        KorvaneThread worker({QStringLiteral("http://127.0.0.1:9/")}, interval_minutes, 0);
        Recorder recorder(worker);
        worker.paused = paused;
        // Counts the whole process, the test's own thread included, and is read before start() so
        // that the worker's full run falls inside the measure.
        const double cpu_before = korvane::testing::process_cpu_seconds();
        worker.start();
        QTest::qWait(1000);
        worker.stop();
        const double cpu_seconds = korvane::testing::process_cpu_seconds() - cpu_before;
        QTest::qWait(50); // let queued results in

        // Half a processor over one second of running; a loop without its sleep would use up
        // nearly a whole one.
        QVERIFY2(cpu_seconds < 0.5, qPrintable(QString::number(cpu_seconds)));
        if (paused) {
            QVERIFY(recorder.results.isEmpty());
        } else {
            // Slices of 100 ms allow about ten sweeps in the second. Fewer than 3 means the worker
            // hardly ran, more than 15 that it skipped its sleep.
            QVERIFY2(recorder.results.size() >= 3 && recorder.results.size() <= 15,
                     qPrintable(QString::number(recorder.results.size())));
            QCOMPARE(recorder.results.at(0).unavailable, QStringList{"http://127.0.0.1:9/"});
        }
    }
};

KORVANE_TEST_MAIN(TestKorvaneThread)
#include "test_korvane_thread.moc"
