// The program as a process on a desktop of the test's own: an X display, a
// private session bus with a stand-in notification service and a stand-in
// panel (StatusNotifierWatcher) that reads and clicks the tray icon. What is
// checked here is what only the whole program shows: what reaches the
// desktop before the process has ended.
#include "config/build_config.h"
#include "storage/store.h"
#include "tests/support/notification_service.h"
#include "tests/support/root_messages.h"
#include "tests/support/status_notifier_watcher.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_main.h"
#include "tests/support/virtual_display.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <memory>

using korvane::testing::NotificationService;
using korvane::testing::PrivateBus;
using korvane::testing::StatusNotifierWatcher;

class TestProgramOnDesktop : public QObject {
    Q_OBJECT

    PrivateBus bus_;
    NotificationService service_;
    StatusNotifierWatcher watcher_;
    QString home;
    std::vector<std::unique_ptr<QProcess>> programs_;

    // The program on `home`, on the test's display and bus.
    QProcess &start_program(const QProcessEnvironment &extra = {})
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only what a case gives: no launcher started the test.
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        korvane::testing::use_home(env, home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(extra);
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(QStringLiteral(KORVANE_TEST_APP), QStringList());
        programs_.push_back(std::move(program));
        return *programs_.back();
    }

private slots:
    void initTestCase()
    {
        const QString missing = korvane::testing::desktop_missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = bus_.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(service_.start(bus_.address(), QStringLiteral("notifications")));
        QVERIFY(watcher_.start(bus_.address(), QStringLiteral("watcher")));
    }

    void init()
    {
        home = korvane::build::store_home() + QStringLiteral("/case");
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/runtime")));
        QVERIFY(QFile::setPermissions(home + QStringLiteral("/runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        korvane::store::Settings quiet;
        quiet.sound_enabled = false;
        korvane::testing::seed_store_file(korvane::store::store_file(home),
                                          {{QStringLiteral("http://127.0.0.1:9/down"), true}},
                                          quiet);
        service_.calls.clear();
    }

    void cleanup()
    {
        for (auto &program : programs_) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
        programs_.clear();
    }

    // Quit with a failure notification on show: the close reaches the
    // service although the process ends right after.
    void quitting_withdraws_the_notification()
    {
        QProcess &program = start_program();
        QVERIFY(program.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!service_.calls.isEmpty(), 15000);
        QCOMPARE(service_.calls[0].method, QStringLiteral("Notify"));
        QCOMPARE(service_.calls[0].summary, QStringLiteral("1 site(s) unavailable"));
        const uint id = service_.last_id();
        QTRY_VERIFY_WITH_TIMEOUT(watcher_.has_item(), 10000);
        QVERIFY(watcher_.click_menu(QStringLiteral("Quit")));
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 10000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_COMPARE(service_.calls.size(), 2);
        QCOMPARE(service_.calls[1].method, QStringLiteral("CloseNotification"));
        QCOMPARE(service_.calls[1].id, id);
    }

    // A launcher started the program again: its start-up notification
    // names the second copy, which hands it to the first. The first ends
    // it, so the launcher's busy cursor goes, and raises itself with it.
    void second_start_completes_the_launchers_startup()
    {
        QProcess &first = start_program();
        QVERIFY(first.waitForStarted(5000));
        // The window is built once its tray icon is there.
        QTRY_VERIFY_WITH_TIMEOUT(watcher_.has_item(), 15000);
        korvane::testing::RootMessages root;
        QVERIFY(root.connected());

        const QString id = QStringLiteral("launcher-42-host-korvane-1_TIME4242");
        QProcessEnvironment launched;
        launched.insert(QStringLiteral("DESKTOP_STARTUP_ID"), id);
        QProcess &second = start_program(launched);
        QVERIFY(second.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY2(root.startup_messages().contains(QStringLiteral("remove: ID=") + id),
                     qPrintable(root.startup_messages().join(QLatin1Char('|'))));
        QCOMPARE(first.state(), QProcess::Running);
    }
};

KORVANE_TEST_MAIN_ON_X(TestProgramOnDesktop)
#include "test_program_on_desktop.moc"
