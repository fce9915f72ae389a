// The pieces that keep one copy per store: the lock beside the store, and
// the request that makes the owner show its window.
#include "app/single_copy.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QVector>

#include <future>

namespace single_copy = korvane::single_copy;

class TestSingleCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString store;

    QString name() const { return dir->filePath(QStringLiteral("socket")); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        store = dir->filePath(QStringLiteral("monitor.db"));
    }

    void the_lock_is_held_once_and_taken_over_when_stale()
    {
        QLockFile first(single_copy::lock_path(store));
        QCOMPARE(single_copy::claim(first), single_copy::Claim::owned);
        QLockFile second(single_copy::lock_path(store));
        QCOMPARE(single_copy::claim(second), single_copy::Claim::held_elsewhere);
        first.unlock();
        QCOMPARE(single_copy::claim(second), single_copy::Claim::owned);
        // The host as the lock file names it (Windows writes its own form).
        QFile held(single_copy::lock_path(store));
        QVERIFY(held.open(QIODevice::ReadOnly));
        const QByteArray host = held.readAll().split('\n').value(2);
        held.close();
        QVERIFY(!host.isEmpty());
        second.unlock();

        // Left by a process that is gone (no such process id).
        QFile stale(single_copy::lock_path(store));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("2147483646\nkorvane\n" + host + "\n");
        stale.close();
        QLockFile third(single_copy::lock_path(store));
        QCOMPARE(single_copy::claim(third), single_copy::Claim::owned);
    }

    void the_same_store_by_another_path_has_the_same_socket()
    {
        QVERIFY(QDir().mkdir(dir->filePath(QStringLiteral("sub"))));
        QCOMPARE(single_copy::server_name(dir->filePath(QStringLiteral("sub/../monitor.db"))),
                 single_copy::server_name(store));
        QVERIFY(single_copy::server_name(dir->filePath(QStringLiteral("sub/monitor.db"))) !=
                single_copy::server_name(store));
    }

    void the_owner_shows_its_window_on_request_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("shown");
        QTest::newRow("the request") << QByteArray() << 1;
        QTest::newRow("another line") << QByteArray("raise\n") << 0;
        QTest::newRow("a long line") << QByteArray(4096, 's') + '\n' << 0;
        QTest::newRow("an unknown value") << QByteArray("show colour=red\n") << 0;
    }
    void the_owner_shows_its_window_on_request()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, shown);
        int calls = 0;
        auto server =
            single_copy::listen(name(), [&calls](const single_copy::Launch &) { ++calls; });
        QVERIFY(server);
        // The asking side blocks; the owner answers from its event loop.
        auto asked = std::async(std::launch::async, [&] {
            if (request.isEmpty())
                return single_copy::ask_owner_to_show(name(), 10000);
            QLocalSocket socket;
            socket.connectToServer(name());
            if (!socket.waitForConnected(5000))
                return false;
            socket.write(request);
            socket.waitForBytesWritten(5000);
            // Whatever comes back, the owner closes the connection.
            while (socket.state() == QLocalSocket::ConnectedState)
                socket.waitForReadyRead(5000);
            return true;
        });
        QTRY_VERIFY(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(asked.get());
        QCOMPARE(calls, shown);
    }

    // The launcher's start-up id and activation token reach the owner as
    // the later copy had them.
    void the_launch_reaches_the_owner_data()
    {
        QTest::addColumn<QByteArray>("startup_id");
        QTest::addColumn<QByteArray>("activation_token");
        QTest::newRow("none") << QByteArray() << QByteArray();
        QTest::newRow("X11") << QByteArray("launcher-1-host-korvane-0_TIME77") << QByteArray();
        QTest::newRow("Wayland") << QByteArray() << QByteArray("9c1f0e6a-token");
        QTest::newRow("both") << QByteArray("id_TIME1") << QByteArray("token");
    }
    void the_launch_reaches_the_owner()
    {
        QFETCH(QByteArray, startup_id);
        QFETCH(QByteArray, activation_token);
        QVector<single_copy::Launch> asked;
        auto server = single_copy::listen(
            name(), [&asked](const single_copy::Launch &launch) { asked.append(launch); });
        QVERIFY(server);
        auto answered = std::async(std::launch::async, [&] {
            return single_copy::ask_owner_to_show(name(), 10000, {startup_id, activation_token});
        });
        QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(answered.get());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].startup_id, startup_id);
        QCOMPARE(asked[0].activation_token, activation_token);
    }

    // A running copy of an older version knows only the bare request, and
    // hangs up on anything else: it is still asked to show its window.
    void an_older_owner_is_asked_without_the_launch()
    {
        QLocalServer older;
        QVERIFY(older.listen(name()));
        int shown = 0;
        connect(&older, &QLocalServer::newConnection, &older, [&] {
            QLocalSocket *socket = older.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, &shown] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == "show\n") {
                    ++shown;
                    socket->write("shown\n");
                }
                socket->disconnectFromServer();
            });
        });
        auto answered = std::async(std::launch::async, [&] {
            return single_copy::ask_owner_to_show(name(), 10000, {"id_TIME5", {}});
        });
        QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(answered.get());
        QCOMPARE(shown, 1);
    }

    // What cannot go on the request's one line is left out, not sent.
    void the_launch_is_read_from_the_environment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("plain") << QByteArray("gnome-shell-1-host-korvane-0_TIME9")
                               << QByteArray("gnome-shell-1-host-korvane-0_TIME9");
        QTest::newRow("with a blank") << QByteArray("two words") << QByteArray();
        QTest::newRow("a control character") << QByteArray("a\tb") << QByteArray();
        QTest::newRow("too long") << QByteArray(600, 'x') << QByteArray();
    }
    void the_launch_is_read_from_the_environment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, kept);
        qputenv("DESKTOP_STARTUP_ID", value);
        qputenv("XDG_ACTIVATION_TOKEN", value);
        const single_copy::Launch launch = single_copy::launch_from_environment();
        qunsetenv("DESKTOP_STARTUP_ID");
        qunsetenv("XDG_ACTIVATION_TOKEN");
        QCOMPARE(launch.startup_id, kept);
        QCOMPARE(launch.activation_token, kept);
    }

    void a_live_owner_keeps_its_socket()
    {
        // Two copies that start together on a store without a lock both
        // come to listen: the later one must leave the earlier's socket alone.
        int first_calls = 0;
        int second_calls = 0;
        auto first = single_copy::listen(
            name(), [&first_calls](const single_copy::Launch &) { ++first_calls; });
        QVERIFY(first);
        auto second = single_copy::listen(
            name(), [&second_calls](const single_copy::Launch &) { ++second_calls; });
        QVERIFY(!second);
        auto asked = std::async(std::launch::async,
                                [&] { return single_copy::ask_owner_to_show(name(), 10000); });
        QTRY_VERIFY(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(asked.get());
        QCOMPARE(first_calls, 1);
        QCOMPARE(second_calls, 0);
    }

    // Qt writes paths with forward slashes everywhere; a Windows user reads
    // the store's path in a message the Windows way.
    void the_unanswered_reason_names_the_store_as_the_system_writes_it()
    {
        const QString reason = single_copy::unanswered_reason(store);
        QCOMPARE(reason, QDir::toNativeSeparators(store) +
                             QStringLiteral(": is used by another copy of Korvane, which does "
                                            "not answer"));
#ifdef Q_OS_WIN
        QVERIFY2(!reason.contains(QLatin1Char('/')), qPrintable(reason));
        QVERIFY2(reason.contains(QLatin1Char('\\')), qPrintable(reason));
#endif
    }

    void nobody_answers_where_nobody_listens()
    {
        QVERIFY(!single_copy::ask_owner_to_show(name(), 2000));
        // What a copy that was killed leaves at the name is cleared by the next owner.
        QFile left(name());
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QVERIFY(!single_copy::ask_owner_to_show(name(), 2000));
        QVERIFY(single_copy::listen(name(), [](const single_copy::Launch &) {}));
    }
};

KORVANE_TEST_MAIN(TestSingleCopy)
#include "test_single_copy.moc"
