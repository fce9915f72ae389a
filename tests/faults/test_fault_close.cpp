// Closing the window while the monitor's sweep waits on a server: the
// window must be gone, the worker ended and the store closed within about a
// second, whatever the request under way is doing.

#include "gui/main_window.h"
#include "monitor/korvane_thread.h"
#include "storage/store.h"
#include "tests/faults/fault_support.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using korvane::testing::Reply;
using korvane::testing::Served;
using korvane::testing::TestHttpServer;

namespace store = korvane::store;

namespace {

constexpr qint64 timeout_seconds = 10;

// /hang never answers; /chain/N redirects to /chain/N-1, each hop just
// under the timeout; /ok answers at once.
Reply scripted(const QByteArray &target, const Served &)
{
    Reply reply;
    if (target == "/hang") {
        reply.kind = Reply::Kind::silence;
    } else if (target.startsWith("/chain/")) {
        const int left = target.mid(7).toInt();
        reply.delay_ms = int(timeout_seconds * 1000) - 500;
        if (left > 0) {
            reply.status = "302 Found";
            reply.headers = "Location: /chain/" + QByteArray::number(left - 1) + "\r\n";
        }
    }
    return reply;
}

void seed(const QString &home, const QStringList &urls)
{
    std::vector<store::Site> sites;
    for (const QString &url : urls)
        sites.push_back({url, true});
    store::Settings settings;
    settings.sound_enabled = false;
    settings.timeout_seconds = timeout_seconds;
    korvane::testing::seed_store_file(store::store_file(home), sites, settings);
}

} // namespace

class TestFaultClose : public QObject {
    Q_OBJECT

private slots:
    void close_ends_a_waiting_sweep_at_once_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("waiting_on");
        QTest::newRow("a request that never answers") << "/hang" << QByteArray("/hang");
        QTest::newRow("a long redirect chain, each hop just under the timeout")
            << "/chain/30" << QByteArray("/chain/29");
    }
    void close_ends_a_waiting_sweep_at_once()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, waiting_on);
        TestHttpServer server(scripted);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        korvane::testing::use_home(home.path());
        seed(home.path(), {server.url(path), server.url(QStringLiteral("/ok"))});

        auto gui = std::make_unique<KorvaneGUI>();
        gui->show();
        // The worker object itself, to see it end.
        QPointer<KorvaneThread> worker = gui->findChild<KorvaneThread *>();
        QVERIFY(worker);
        const auto reached = [&] {
            const QList<Served> served = server.served();
            return !served.isEmpty() && served.last().target == waiting_on;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), 15000);
        QTest::qWait(200);

        QElapsedTimer clock;
        clock.start();
        gui->close();
        QTRY_VERIFY_WITH_TIMEOUT(!gui->isVisible(), 5000);
        const qint64 took = clock.elapsed();
        QVERIFY(!gui->session().store_open());
        QVERIFY(!gui->session().monitor_worker());
        // The goal is well under a second; the bound leaves room for a loaded host.
        QVERIFY2(took < 1500 * korvane::faults::slowdown(), qPrintable(QString::number(took)));
        korvane::faults::report(QStringLiteral("Close"), QString::fromUtf8(QTest::currentDataTag()),
                                QStringLiteral("window closed, worker ended, store closed"),
                                QStringLiteral("-"), korvane::faults::millis(took),
                                QStringLiteral("-"));
        // The abandoned sweep reports nothing, and asks for nothing more.
        QVERIFY(!server.served().isEmpty());
        QCOMPARE(server.served().last().target, waiting_on);
        gui.reset();
        QVERIFY(!worker);
    }

    // The whole program, in a process of its own: quit while the worker
    // waits on a request that never answers; the process must be gone at
    // once, with exit status 0.
    void process_quits_at_once_with_status_zero()
    {
        TestHttpServer server(scripted);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        seed(home.path(), {server.url(QStringLiteral("/hang"))});

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        korvane::testing::use_home(env, home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KORVANE_FAULT_STORE_DRIVER), QStringList());
        QVERIFY(program.waitForStarted(5000));
        QVERIFY(program.waitForReadyRead(15000));
        QCOMPARE(program.readLine().trimmed(), QByteArray("ready"));
        QTRY_VERIFY_WITH_TIMEOUT(!server.served().isEmpty(), 15000);
        QTest::qWait(200);

        QElapsedTimer clock;
        clock.start();
        program.write("quit\n");
        QVERIFY(program.waitForFinished(20000));
        const qint64 took = clock.elapsed();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(took < 1500 * korvane::faults::slowdown(), qPrintable(QString::number(took)));
        korvane::faults::report(QStringLiteral("Close"),
                                QStringLiteral("quit the program while a request never answers"),
                                QStringLiteral("process ended, exit status 0"), QStringLiteral("-"),
                                korvane::faults::millis(took), QStringLiteral("-"));
    }
};

KORVANE_TEST_MAIN(TestFaultClose)
#include "test_fault_close.moc"
