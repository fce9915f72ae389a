// The window asks the desktop for attention when sites fail: the window's
// urgency on an X display of the test's own, and one desktop notification per
// run of failures, on a private session bus with a stand-in notification
// service.
#include "tests/gui/ui_fixture.h"
#include "tests/support/notification_service.h"
#include "tests/support/root_messages.h"
#include "tests/support/test_main.h"
#include "tests/support/virtual_display.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

using korvane::testing::NotificationService;
using korvane::testing::PrivateBus;
using namespace ui_test;

class TestWindowAttention : public QObject {
    Q_OBJECT

    PrivateBus bus_;
    NotificationService service_;
    const QString a = refused("a");
    const QString b = refused("b");
    const QString c = refused("c");

    // What an earlier case's window said on its way out has arrived; the
    // calls from here on are this case's.
    void clear_calls()
    {
        QTest::qWait(200);
        service_.calls.clear();
    }

private slots:
    void initTestCase();
    void notification_follows_the_failures();
    void failing_result_asks_for_the_window();
    void clicking_the_notification_brings_the_window_up();
    void quitting_withdraws_the_notification();
    void urgency_follows_the_result();
};

void TestWindowAttention::initTestCase()
{
    if (!PrivateBus::installed())
        QSKIP("dbus-daemon is not installed");
    const QString failure = bus_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The program's session bus is the private one: nothing here has used
    // the session bus before.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toLocal8Bit());
    QVERIFY(service_.start(bus_.address(), QStringLiteral("stand-in")));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
}

void TestWindowAttention::notification_follows_the_failures()
{
    clear_calls();
    seed_store({{a, true}, {b, true}, {c, false}});
    const auto gui = open_quiet_window();
    QVERIFY(gui);

    // The first sweep: both enabled sites fail.
    QTRY_COMPARE(service_.calls.size(), 1);
    QCOMPARE(service_.calls[0].method, QStringLiteral("Notify"));
    QCOMPARE(service_.calls[0].summary, QStringLiteral("2 site(s) unavailable"));
    QCOMPARE(service_.calls[0].body, a + QLatin1Char('\n') + b);

    // The same failures, and a disabled site failing too: nothing new.
    deliver_result(*gui, {}, {a, b});
    deliver_result(*gui, {}, {a, b, c});
    QTest::qWait(200);
    QCOMPARE(service_.calls.size(), 1);

    // All well: the notification goes.
    deliver_result(*gui, {a, b}, {c});
    QTRY_COMPARE(service_.calls.size(), 2);
    QCOMPARE(service_.calls[1].method, QStringLiteral("CloseNotification"));

    deliver_result(*gui, {b}, {a});
    QTRY_COMPARE(service_.calls.size(), 3);
    QCOMPARE(service_.calls[2].summary, QStringLiteral("1 site(s) unavailable"));

    // A sweep begun before b was removed names it failing: the banner leaves
    // it out, and so does the desktop.
    QTest::mouseClick(remove_button(*gui, 1), Qt::LeftButton);
    QCOMPARE(korvane::testing::view::urls(*gui), (QStringList{a, c}));
    deliver_result(*gui, {}, {a, b});
    QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
             QStringLiteral("1 SITE(S) UNAVAILABLE"));
    QTest::qWait(200);
    QCOMPARE(service_.calls.size(), 3);
}

// Each failing result asks for the window's urgency, as the tone sounds; the
// desktop (here the watcher in place of a window manager) is asked.
void TestWindowAttention::failing_result_asks_for_the_window()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("no X display: Xvfb is not installed or did not start");
    seed_store({{a, false}});
    const auto gui = open_quiet_window();
    QVERIFY(gui);
    const WId window = gui->winId();
    QVERIFY(!gui->isActiveWindow());
    korvane::testing::RootMessages watcher;
    QVERIFY(watcher.connected());

    // Nothing fails: a disabled site does not count.
    deliver_result(*gui, {}, {a});
    QTest::qWait(200);
    QVERIFY(!watcher.asked_for(window));

    QVERIFY(gui->session().set_enabled(0, true));
    deliver_result(*gui, {}, {a});
    QTRY_VERIFY(watcher.asked_for(window));
}

// The notification is the way back to the window: it carries the default
// action, and the desktop's invoking it brings the window up.
void TestWindowAttention::clicking_the_notification_brings_the_window_up()
{
    seed_store({{a, true}});
    clear_calls();
    const auto gui = open_quiet_window();
    QVERIFY(gui);
    gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
    QTRY_COMPARE(service_.calls.size(), 1);
    const QStringList actions = service_.calls[0].actions;
    QVERIFY2(actions.size() >= 2 && actions[0] == QLatin1String("default"),
             qPrintable(actions.join(QLatin1Char(','))));

    gui->showMinimized();
    QTRY_VERIFY(gui->windowState() & Qt::WindowMinimized);
    // Another notification's action, or another action, is not this one.
    service_.invoke(service_.last_id() + 1, QStringLiteral("default"));
    service_.invoke(service_.last_id(), QStringLiteral("other"));
    QTest::qWait(200);
    QVERIFY(gui->windowState() & Qt::WindowMinimized);

    service_.invoke(service_.last_id(), QStringLiteral("default"));
    QTRY_VERIFY(!(gui->windowState() & Qt::WindowMinimized));
    QTRY_VERIFY(gui->isActiveWindow());
}

// Ctrl+Q with a notification on show: it does not outlive the program in
// the desktop's list.
void TestWindowAttention::quitting_withdraws_the_notification()
{
    seed_store({{a, true}});
    clear_calls();
    auto gui = open_quiet_window();
    QVERIFY(gui);
    gui->show();
    QTRY_COMPARE(service_.calls.size(), 1);
    QTRY_VERIFY(service_.last_id() != 0);
    const uint id = service_.last_id();

    auto *exit_action = gui->findChild<QAction *>(QStringLiteral("exit_action"));
    QVERIFY(exit_action);
    exit_action->trigger();
    QTRY_VERIFY(!gui->isVisible());
    gui.reset();
    QTRY_COMPARE(service_.calls.size(), 2);
    QCOMPARE(service_.calls[1].method, QStringLiteral("CloseNotification"));
    QCOMPARE(service_.calls[1].id, id);
}

// The window's urgency is there while enabled sites fail, in both forms a
// window manager may read (the _NET_WM_STATE demand and the urgency bit of
// WM_HINTS), and goes when a result finds none failing, or when the user
// comes to the window.
void TestWindowAttention::urgency_follows_the_result()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("no X display: Xvfb is not installed or did not start");
    seed_store({{a, true}});
    const auto gui = open_quiet_window();
    QVERIFY(gui);
    gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
    QVERIFY(!gui->isActiveWindow());
    const WId window = gui->winId();
    korvane::testing::RootMessages watcher;
    QVERIFY(watcher.connected());

    deliver_result(*gui, {}, {a});
    QTRY_VERIFY(watcher.demands_attention(window));
    QTRY_VERIFY(watcher.urgency_hint(window));

    deliver_result(*gui, {a}, {});
    QTRY_VERIFY(!watcher.demands_attention(window));
    QTRY_VERIFY(!watcher.urgency_hint(window));

    // Asked again by the next failure, after having been taken back.
    deliver_result(*gui, {}, {a});
    QTRY_VERIFY(watcher.demands_attention(window));
    QTRY_VERIFY(watcher.urgency_hint(window));

    gui->activateWindow();
    QTRY_VERIFY(gui->isActiveWindow());
    QTRY_VERIFY(!watcher.urgency_hint(window));
    QTRY_VERIFY(!watcher.demands_attention(window));
}

KORVANE_TEST_MAIN_ON_X(TestWindowAttention)
#include "test_window_attention.moc"
