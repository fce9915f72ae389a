// The tray icon as a panel sees it: a stand-in StatusNotifierWatcher on a
// private session bus reads the item's icon, tooltip and menu, clicks it and
// its entries. The suite runs twice: with the watcher, and without one, as on
// GNOME without a tray extension, where nothing may change.
#include "tests/gui/ui_fixture.h"
#include "tests/support/first_paint.h"
#include "tests/support/notification_service.h"
#include "tests/support/status_notifier_watcher.h"
#include "tests/support/test_main.h"
#include "tests/support/virtual_display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

using korvane::testing::PrivateBus;
using korvane::testing::StatusNotifierWatcher;
using namespace ui_test;

namespace {

// Set by the run that stands for a desktop without a tray.
bool without_tray()
{
    return qEnvironmentVariableIsSet("KORVANE_TEST_NO_TRAY");
}

// What the program logged from the moment it is made.
class LogCatcher {
public:
    LogCatcher() { previous_ = qInstallMessageHandler(&LogCatcher::handle); }
    ~LogCatcher() { qInstallMessageHandler(previous_); }
    LogCatcher(const LogCatcher &) = delete;
    LogCatcher &operator=(const LogCatcher &) = delete;

    static QStringList &lines()
    {
        static QStringList caught;
        return caught;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines().append(text);
    }
    QtMessageHandler previous_;
};

const QColor red(0xFF, 0x00, 0x00);
const QColor yellow(0xFF, 0xFF, 0x00);
const QColor green(0x00, 0xAA, 0x00);

} // namespace

class TestTrayIcon : public QObject {
    Q_OBJECT

    PrivateBus bus_;
    StatusNotifierWatcher watcher_;
    const QString a = refused("a");
    const QString b = refused("b");

    // The window on a store of `sites`, shown or not, once its icon is on
    // the bus.
    std::unique_ptr<KorvaneGUI> open_with_icon(const std::vector<korvane::store::Site> &sites,
                                               bool shown)
    {
        seed_store(sites);
        auto gui = open_quiet_window();
        if (!gui)
            return nullptr;
        if (shown) {
            gui->show();
            if (!QTest::qWaitForWindowExposed(gui.get()))
                return nullptr;
        }
        if (!QTest::qWaitFor([this] { return watcher_.has_item(); }, 5000))
            return nullptr;
        return gui;
    }

    // The tray items this program has put on the bus.
    static int items_on_bus()
    {
        const QStringList names =
            QDBusConnection::sessionBus().interface()->registeredServiceNames().value();
        int items = 0;
        for (const QString &name : names)
            items += name.startsWith(QLatin1String("org.kde.StatusNotifierItem")) ? 1 : 0;
        return items;
    }

private slots:
    void initTestCase();
    void light_and_tooltip_follow_the_banner();
    void click_brings_the_window_up_or_down();
    void menu_does_what_the_window_does();
    void quit_closes_the_window();
    void icon_comes_once_after_the_first_frame();
    void no_tray_changes_nothing();
};

void TestTrayIcon::initTestCase()
{
    const QString missing = korvane::testing::desktop_missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString failure = bus_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toLocal8Bit());
    // Before the program first asks whether there is a tray: Qt asks once.
    if (!without_tray())
        QVERIFY(watcher_.start(bus_.address(), QStringLiteral("watcher")));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestTrayIcon::light_and_tooltip_follow_the_banner()
{
    if (without_tray())
        QSKIP("the run without a tray");
    const auto gui = open_with_icon({{a, true}, {b, false}}, false);
    QVERIFY(gui);

    // The first sweep: a fails, b is disabled.
    QTRY_COMPARE(watcher_.icon_colour(), red);
    QTRY_COMPARE(watcher_.tooltip_title(), QStringLiteral("1 SITE(S) UNAVAILABLE"));
    QCOMPARE(watcher_.tooltip_title(), widget<QLabel>(*gui, "status_display")->text());

    deliver_result(*gui, {a}, {b});
    QTRY_COMPARE(watcher_.icon_colour(), green);
    QTRY_COMPARE(watcher_.tooltip_title(), QStringLiteral("ALL SITES AVAILABLE"));

    // Paused: yellow, unless a result that was under way reports failures.
    QTest::mouseClick(widget<QPushButton>(*gui, "pause_button"), Qt::LeftButton);
    QTRY_COMPARE(watcher_.icon_colour(), yellow);
    deliver_result(*gui, {}, {a});
    QTRY_COMPARE(watcher_.icon_colour(), red);
    deliver_result(*gui, {a}, {});
    QTRY_COMPARE(watcher_.icon_colour(), yellow);
    QTest::mouseClick(widget<QPushButton>(*gui, "pause_button"), Qt::LeftButton);
    QTRY_COMPARE(watcher_.icon_colour(), green);

    // Disabling a failing site leaves the banner as it is until the next
    // result; so does the icon. Paused, so that the worker the session
    // restarts for the edit brings no result of its own.
    QTest::mouseClick(widget<QPushButton>(*gui, "pause_button"), Qt::LeftButton);
    deliver_result(*gui, {}, {a});
    QTRY_COMPARE(watcher_.icon_colour(), red);
    QVERIFY(gui->session().set_enabled(0, false));
    QTest::qWait(100);
    QCOMPARE(watcher_.icon_colour(), red);
    QCOMPARE(watcher_.tooltip_title(), widget<QLabel>(*gui, "status_display")->text());
}

void TestTrayIcon::click_brings_the_window_up_or_down()
{
    if (without_tray())
        QSKIP("the run without a tray");
    const auto gui = open_with_icon({{a, true}}, true);
    QVERIFY(gui);

    gui->showMinimized();
    QTRY_VERIFY(gui->windowState() & Qt::WindowMinimized);
    QVERIFY(watcher_.activate());
    QTRY_VERIFY(!(gui->windowState() & Qt::WindowMinimized));
    QTRY_VERIFY(gui->isActiveWindow());

    // Already in front: the click puts it away.
    QVERIFY(watcher_.activate());
    QTRY_VERIFY(gui->windowState() & Qt::WindowMinimized);
}

void TestTrayIcon::menu_does_what_the_window_does()
{
    if (without_tray())
        QSKIP("the run without a tray");
    const auto gui = open_with_icon({{a, true}}, false);
    QVERIFY(gui);
    QTRY_COMPARE(watcher_.menu_labels(),
                 (QStringList{QStringLiteral("Show Korvane"), QStringLiteral("Check Now"),
                              QStringLiteral("Pause Monitoring"), QStringLiteral("Quit")}));

    QVERIFY(watcher_.click_menu(QStringLiteral("Pause Monitoring")));
    QTRY_VERIFY(korvane::testing::view::paused(*gui));
    QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), QStringLiteral("Monitoring paused"));
    QTRY_VERIFY(watcher_.menu_labels().contains(QStringLiteral("Resume Monitoring")));

    // While paused, Check Now does nothing, as the button does.
    QVERIFY(watcher_.click_menu(QStringLiteral("Check Now")));
    QTest::qWait(100);
    QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), QStringLiteral("Monitoring paused"));
    QVERIFY(widget<QPushButton>(*gui, "check_now_button")->isEnabled());

    QVERIFY(watcher_.click_menu(QStringLiteral("Resume Monitoring")));
    QTRY_VERIFY(!korvane::testing::view::paused(*gui));
    QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), QStringLiteral("Monitoring active"));

    QVERIFY(watcher_.click_menu(QStringLiteral("Check Now")));
    QTRY_COMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("Manual check complete"));

    gui->showMinimized();
    QTRY_VERIFY(gui->windowState() & Qt::WindowMinimized);
    QVERIFY(watcher_.click_menu(QStringLiteral("Show Korvane")));
    QTRY_VERIFY(gui->isVisible() && !(gui->windowState() & Qt::WindowMinimized));
}

void TestTrayIcon::quit_closes_the_window()
{
    if (without_tray())
        QSKIP("the run without a tray");
    const auto gui = open_with_icon({{a, true}}, true);
    QVERIFY(gui);
    QVERIFY(watcher_.click_menu(QStringLiteral("Quit")));
    QTRY_VERIFY(!gui->isVisible());
    QVERIFY(!gui->session().store_open());
}

void TestTrayIcon::icon_comes_once_after_the_first_frame()
{
    if (without_tray())
        QSKIP("the run without a tray");
    seed_store({{a, true}});
    const int before = watcher_.registrations();
    KorvaneGUI gui;
    // The icon as the window is first painted: on the bus under a name of
    // its own (Qt 5), or registered with the watcher.
    int items_at_paint = -1;
    const korvane::testing::FirstPaint paint(
        gui, [&] { items_at_paint = items_on_bus() + watcher_.registrations() - before; });
    gui.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gui));
    QTRY_VERIFY(paint.painted());
    QCOMPARE(items_at_paint, 0);

    QTRY_COMPARE(watcher_.registrations() - before, 1);
    QVERIFY(watcher_.has_item());
    QTest::qWait(200);
    QCOMPARE(watcher_.registrations() - before, 1);
}

void TestTrayIcon::no_tray_changes_nothing()
{
    if (!without_tray())
        QSKIP("the run with a tray");
    seed_store({{a, true}});
    LogCatcher log;
    const auto gui = open_quiet_window();
    QVERIFY(gui);
    gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
    deliver_result(*gui, {}, {a});
    QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
             QStringLiteral("1 SITE(S) UNAVAILABLE"));
    QTest::qWait(200);
    QVERIFY2(LogCatcher::lines().isEmpty(), qPrintable(LogCatcher::lines().join('\n')));
    // No item was put on the bus for a panel that is not there.
    const QStringList names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames().value();
    for (const QString &name : names)
        QVERIFY2(!name.startsWith(QLatin1String("org.kde.StatusNotifierItem")), qPrintable(name));
}

KORVANE_TEST_MAIN_ON_X(TestTrayIcon)
#include "test_tray_icon.moc"
