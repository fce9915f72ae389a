// The window asks the desktop for attention when sites fail: the window's
// urgency on an X display of the test's own, and one desktop notification per
// run of failures, on a private session bus with a stand-in notification
// service.
#include "tests/gui/ui_fixture.h"
#include "tests/support/notification_service.h"
#include "tests/support/test_main.h"
#include "tests/support/virtual_display.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QSet>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Hears what clients ask of a window manager: the toolkit asks for a
// window's urgency by a _NET_WM_STATE message to the root window, adding
// _NET_WM_STATE_DEMANDS_ATTENTION.
class AttentionWatcher {
public:
    AttentionWatcher()
        : x_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(x_))
            return;
        state_ = atom("_NET_WM_STATE");
        attention_ = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        // The toolkit sends to the root with the structure mask, for any
        // client that listens, a window manager or not.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, root, XCB_CW_EVENT_MASK, &mask);
        // A round trip: the server selects before anything is asked.
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    }
    ~AttentionWatcher() { xcb_disconnect(x_); }
    AttentionWatcher(const AttentionWatcher &) = delete;
    AttentionWatcher &operator=(const AttentionWatcher &) = delete;

    bool connected() const { return !xcb_connection_has_error(x_); }

    // Whether urgency has been asked for `window` since the watch began.
    bool asked_for(WId window)
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                const uint32_t *data = message->data.data32;
                if (message->window == xcb_window_t(window) && message->type == state_ &&
                    data[0] == 1 && (data[1] == attention_ || data[2] == attention_))
                    asked_.insert(message->window);
            }
            std::free(event);
        }
        return asked_.contains(xcb_window_t(window));
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_connection_t *x_;
    xcb_atom_t state_ = XCB_ATOM_NONE;
    xcb_atom_t attention_ = XCB_ATOM_NONE;
    QSet<xcb_window_t> asked_;
};

} // namespace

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
    gui->update_status({}, {a, b});
    gui->update_status({}, {a, b, c});
    QTest::qWait(200);
    QCOMPARE(service_.calls.size(), 1);

    // All well: the notification goes.
    gui->update_status({a, b}, {c});
    QTRY_COMPARE(service_.calls.size(), 2);
    QCOMPARE(service_.calls[1].method, QStringLiteral("CloseNotification"));

    gui->update_status({b}, {a});
    QTRY_COMPARE(service_.calls.size(), 3);
    QCOMPARE(service_.calls[2].summary, QStringLiteral("1 site(s) unavailable"));

    // A sweep begun before b was removed names it failing: the banner leaves
    // it out, and so does the desktop.
    QTest::mouseClick(remove_button(*gui, 1), Qt::LeftButton);
    QCOMPARE(korvane::testing::view::urls(*gui), (QStringList{a, c}));
    gui->update_status({}, {a, b});
    QCOMPARE(gui->status_display->text(), QStringLiteral("1 SITE(S) UNAVAILABLE"));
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
    AttentionWatcher watcher;
    QVERIFY(watcher.connected());

    // Nothing fails: a disabled site does not count.
    gui->update_status({}, {a});
    QTest::qWait(200);
    QVERIFY(!watcher.asked_for(window));

    QVERIFY(gui->session().set_enabled(0, true));
    gui->update_status({}, {a});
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

// The X server is started before the application, which connects to it.
int main(int argc, char *argv[])
{
    korvane::testing::TestEnvironment environment;
    korvane::testing::VirtualDisplay display;
    display.start();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowAttention tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_window_attention.moc"
