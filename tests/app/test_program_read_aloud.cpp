// The program as a screen reader meets it: on a desktop of the test's own (an
// X display, a private session bus and on it the accessibility bus with its
// registry), the test reads the window's tree and listens to what the window
// tells, as an assistive tool does through AT-SPI. One site on the loopback
// fails and recovers; CHECK NOW, pressed through its accessible action, brings
// each result.
#include "config/build_config.h"
#include "storage/store.h"
#include "tests/support/accessibility_bus.h"
#include "tests/support/notification_service.h" // PrivateBus
#include "tests/support/store_seeder.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"
#include "tests/support/virtual_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstdio>

using korvane::testing::AccessibilityBus;
using korvane::testing::AtspiReader;
using korvane::testing::PrivateBus;
using korvane::testing::Reply;
using Node = AtspiReader::Node;

class TestProgramReadAloud : public QObject {
    Q_OBJECT
public:
    explicit TestProgramReadAloud(bool on_display)
        : on_display_(on_display)
    {
    }

private:
    const bool on_display_;

    std::atomic<bool> site_fails{false};
    korvane::testing::TestHttpServer server{
        [this](const QByteArray &, const korvane::testing::Served &) {
            Reply reply;
            reply.status = site_fails ? "503 Service Unavailable" : "200 OK";
            return reply;
        }};
    PrivateBus bus_;
    AccessibilityBus atspi_;
    AtspiReader reader_;
    QProcess program_;
    QString home;

    // What the tool finds of the window, once it has shown its first result.
    Node window_;
    Node banner_;
    Node countdown_;
    Node dot_;
    Node check_now_;
    Node status_line_;

    // The site's row label, which reads as the site's address.
    QString site_url() const { return server.url(QStringLiteral("/site")); }

    // The names given by accessible-name changes since the last
    // forget_changes, other than those of the banner, of the status line
    // (which the commands write) and of the site's row.
    QStringList other_names_announced() const
    {
        QStringList names;
        for (const AtspiReader::Change &change : reader_.changes()) {
            if (change.property == QLatin1String("accessible-name") && !(change.node == banner_) &&
                !(change.node == status_line_) && change.name != site_url())
                names.append(change.name);
        }
        return names;
    }

    // How many accessible-name changes came from the site's row.
    int row_names_announced() const
    {
        return int(std::count_if(reader_.changes().begin(), reader_.changes().end(),
                                 [this](const AtspiReader::Change &change) {
                                     return change.property == QLatin1String("accessible-name") &&
                                            change.name == site_url();
                                 }));
    }

    // Lets the flashers and the countdown tick for a while: until the
    // countdown has shown three times (two ticks of it, four of the list
    // flasher), read when asked for as a tool does.
    bool countdown_ticked_twice()
    {
        QStringList shown{reader_.description(countdown_)};
        return QTest::qWaitFor(
            [&] {
                const QString now = reader_.description(countdown_);
                if (now != shown.last())
                    shown.append(now);
                return shown.size() >= 3;
            },
            10000);
    }

    // Sets what the site answers and presses CHECK NOW as a tool's user does;
    // true once the check has ended: the status line, which says "Checking
    // now..." meanwhile, has changed and reads "Manual check complete".
    bool check_now_with_the_site(bool fails)
    {
        site_fails = fails;
        reader_.forget_changes();
        if (!reader_.press(check_now_))
            return false;
        return QTest::qWaitFor(
            [&] {
                const bool told = std::any_of(reader_.changes().begin(), reader_.changes().end(),
                                              [this](const AtspiReader::Change &change) {
                                                  return change.node == status_line_;
                                              });
                return told && reader_.name(status_line_) == QLatin1String("Manual check complete");
            },
            15000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(on_display_, "Xvfb did not start");
        home = korvane::build::store_home() + QStringLiteral("/case");
        const QString runtime = home + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QString failure = bus_.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = atspi_.start(bus_.address(), runtime);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Listening before the program starts: it asks the registry at start
        // which events are wanted.
        failure = reader_.start(atspi_.address());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        korvane::store::Settings quiet;
        quiet.sound_enabled = false;
        korvane::testing::seed_store_file(korvane::store::store_file(home),
                                          {{server.url(QStringLiteral("/site")), true}}, quiet);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        korvane::testing::use_home(env, home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(KORVANE_TEST_APP), QStringList());
        QVERIFY(program_.waitForStarted(5000));

        std::optional<Node> app;
        std::optional<Node> found;
        QVERIFY2(QTest::qWaitFor(
                     [&] { return bool(app = reader_.application(program_.processId())); }, 20000),
                 "the program never joined the accessibility bus");
        // The status line says the first result has been shown.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return bool(found = reader_.find(*app, QStringLiteral("label"),
                                                          QStringLiteral("All sites available")));
                     },
                     20000),
                 "the first result never showed");
        status_line_ = *found;
        found = reader_.find(*app, QStringLiteral("status bar"));
        QVERIFY2(found, "no status element in the window");
        banner_ = *found;
        found = reader_.find(*app, QStringLiteral("label"), QStringLiteral("Next check"));
        QVERIFY2(found, "no countdown named \"Next check\"");
        countdown_ = *found;
        found = reader_.find(*app, QStringLiteral("label"), QStringLiteral("Monitoring active"));
        QVERIFY2(found, "no dot named \"Monitoring active\"");
        dot_ = *found;
        found = reader_.find(*app, QStringLiteral("push button"), QStringLiteral("Check now"));
        QVERIFY2(found, "no button named \"Check now\"");
        check_now_ = *found;
    }

    void cleanupTestCase()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(10000)) {
                program_.kill();
                program_.waitForFinished(5000);
            }
        }
    }

    // The tree as a tool reads it: the banner a status element named by its
    // text, the countdown with one name and its time on demand.
    void the_tree_names_the_banner_the_countdown_and_the_dot()
    {
        QCOMPARE(reader_.name(banner_), QStringLiteral("ALL SITES AVAILABLE"));
        QVERIFY2(reader_.description(countdown_).startsWith(QLatin1String("Next check: ")),
                 qPrintable(reader_.description(countdown_)));
        QCOMPARE(reader_.name(dot_), QStringLiteral("Monitoring active"));
    }

    // One failure and one recovery: each announced once by the banner's new
    // name; the same count again is no news. Nothing comes from the banner's
    // flashing, the countdown or the dot meanwhile; the status line, which
    // the check and the result write, says its own texts.
    void a_failure_and_a_recovery_are_announced_once_each_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("failure") << true << QStringList{QStringLiteral("1 SITE(S) UNAVAILABLE")};
        QTest::newRow("still failing") << true << QStringList();
        QTest::newRow("recovery") << false << QStringList{QStringLiteral("ALL SITES AVAILABLE")};
    }

    void a_failure_and_a_recovery_are_announced_once_each()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, announced);

        QVERIFY2(check_now_with_the_site(fails), "the check never ended");
        QVERIFY(countdown_ticked_twice());
        QCOMPARE(reader_.names_announced(banner_), announced);
        // Its name is the whole message: nothing else of it changes.
        QCOMPARE(reader_.changes_from(banner_), int(announced.size()));
        QCOMPARE(reader_.name(banner_), fails ? QStringLiteral("1 SITE(S) UNAVAILABLE")
                                              : QStringLiteral("ALL SITES AVAILABLE"));
        QCOMPARE(reader_.changes_from(countdown_), 0);
        QCOMPARE(reader_.changes_from(dot_), 0);
        QCOMPARE(other_names_announced(), QStringList());
    }

    // A failing site's row label flashes red and blue, each change of colour
    // a new text of the label: none of them may be told as a new name.
    void a_flashing_row_announces_nothing()
    {
        QVERIFY2(check_now_with_the_site(true), "the check never ended");
        QVERIFY(countdown_ticked_twice());
        QCOMPARE(row_names_announced(), 0);
    }
};

int main(int argc, char *argv[])
{
    // Skipped only where the tools are missing; setup.sh installs them.
    for (const QString &tool : {QStringLiteral("Xvfb"), QStringLiteral("dbus-daemon")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "SKIP: %s is not installed\n", qPrintable(tool));
            return 77;
        }
    }
    if (AccessibilityBus::launcher().isEmpty()) {
        std::fprintf(stderr, "SKIP: at-spi2-core is not installed\n");
        return 77;
    }
    korvane::testing::TestEnvironment environment;
    korvane::testing::VirtualDisplay display;
    const bool on_display = display.start();
    // The test itself is the tool, no window: it stays off the accessibility
    // bus it reads.
    QCoreApplication app(argc, argv);
    TestProgramReadAloud tc(on_display);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_program_read_aloud.moc"
