// The window driven from the keyboard alone: Enter on a button, the focus
// through a manual check, the shortcuts, and a focus that can be seen.
#include "tests/gui/ui_fixture.h"
#include "tests/support/contrast.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

using namespace ui_test;
using korvane::testing::contrast;
namespace view = korvane::testing::view;

namespace {

// Each Enter key as the keyboard sends it.
void add_enter_keys(const char *what)
{
    QTest::addRow("%s, Return", what)
        << QString::fromLatin1(what) << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::addRow("%s, keypad Enter", what)
        << QString::fromLatin1(what) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// The named button, or the REMOVE button of the first row.
QPushButton *button_named(KorvaneGUI &gui, const QString &name)
{
    if (name == QLatin1String("remove"))
        return remove_button(gui, 0);
    return widget<QPushButton>(gui, qPrintable(name));
}

// A site that answers after a while, so that a check stays under way while
// the test looks at the window.
struct SlowSite {
    korvane::testing::TestHttpServer server{
        [](const QByteArray &, const korvane::testing::Served &) {
            korvane::testing::Reply reply;
            reply.delay_ms = 400;
            return reply;
        }};
    QString url = server.url(QStringLiteral("/slow"));
};

// The window's text inputs with their text selected.
QStringList inputs_with_selection(KorvaneGUI &gui)
{
    QStringList selected;
    for (QLineEdit *input : gui.centralWidget()->findChildren<QLineEdit *>()) {
        if (input->hasSelectedText())
            selected.append(input->objectName());
    }
    return selected;
}

// Where a keyboard user may be when pressing a shortcut.
QWidget *place(KorvaneGUI &gui, const QString &where)
{
    if (where == QLatin1String("site input"))
        return widget<QLineEdit>(gui, "site_input");
    if (where == QLatin1String("settings input"))
        return widget<QLineEdit>(gui, "beep_duration_input");
    if (where == QLatin1String("row checkbox"))
        return row_checkbox(gui, 0);
    if (where == QLatin1String("site list"))
        return widget<QListView>(gui, "website_list");
    return widget<QPushButton>(gui, "sound_button");
}

// A control of the window by what the user sees: a button by its object
// name, or a part of the first row, or an input.
QWidget *control(KorvaneGUI &gui, const QString &name)
{
    if (name == QLatin1String("remove"))
        return remove_button(gui, 0);
    if (name == QLatin1String("row checkbox"))
        return row_checkbox(gui, 0);
    if (name == QLatin1String("website_list"))
        return widget<QListView>(gui, "website_list");
    if (name.endsWith(QLatin1String("input")))
        return widget<QLineEdit>(gui, qPrintable(name));
    return widget<QPushButton>(gui, qPrintable(name));
}

// The size the widget asks for in its present state, not the one it keeps
// from before.
QSize fresh_size_hint(QWidget *widget)
{
    QEvent restyled(QEvent::StyleChange);
    QApplication::sendEvent(widget, &restyled);
    return widget->sizeHint();
}

// The window drawn around `shown`, with a few pixels of the white column
// beside it.
QImage drawn_around(KorvaneGUI &gui, QWidget *shown)
{
    const QPoint corner = shown->mapTo(&gui, QPoint(0, 0)) - QPoint(4, 4);
    return gui.grab(QRect(corner, shown->size() + QSize(8, 8))).toImage();
}

} // namespace

class TestUiKeyboard : public QObject {
    Q_OBJECT

    const QString a = refused("a");
    const QString b = refused("b");

private slots:
    void enter_activates_the_focused_button_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *button : {"add_button", "remove", "pause_button", "sound_button",
                                   "check_now_button", "apply_button"})
            add_enter_keys(button);
    }

    // Each button does once what a click does; the seeded store holds the
    // tone off.
    void enter_activates_the_focused_button()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        seed_store({{a, true}, {b, true}});
        auto gui = open_active_window(false);
        QVERIFY(gui);
        const QString typed = QStringLiteral("https://127.0.0.1:9/typed");
        widget<QLineEdit>(*gui, "site_input")->setText(typed);
        widget<QLineEdit>(*gui, "interval_input")->setText(QStringLiteral("7"));
        QSignalSpy checks(&gui->session(), &korvane::MonitorSession::manual_check_started);

        QPushButton *pressed = button_named(*gui, button);
        QVERIFY(pressed);
        pressed->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), pressed);
        QTest::keyClick(pressed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QStringList listed{a, b};
        if (button == QLatin1String("add_button"))
            listed.append(typed);
        else if (button == QLatin1String("remove"))
            listed.removeFirst();
        QCOMPARE(view::urls(*gui), listed);
        QCOMPARE(stored_urls(), listed);
        QCOMPARE(view::paused(*gui), button == QLatin1String("pause_button"));
        QCOMPARE(view::sound_on(*gui), button == QLatin1String("sound_button"));
        QCOMPARE(stored_settings().sound_enabled, button == QLatin1String("sound_button"));
        QCOMPARE(checks.count(), button == QLatin1String("check_now_button") ? 1 : 0);
        QCOMPARE(stored_settings().interval_minutes,
                 qint64(button == QLatin1String("apply_button") ? 7 : 15));
        // A check started here has ended before the window goes.
        QTRY_VERIFY(widget<QPushButton>(*gui, "check_now_button")->isEnabled());
    }

    // The focus goes on to the next row's REMOVE button: the key's repeats
    // must not take that site too, nor the one after.
    void holding_return_on_remove_takes_one_site()
    {
        const QString c = refused("c");
        seed_store({{a, true}, {b, true}, {c, true}});
        auto gui = open_active_window(true);
        QVERIFY(gui);
        remove_button(*gui, 0)->setFocus(Qt::TabFocusReason);

        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(QApplication::focusWidget(), &held);
        }
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);

        QCOMPARE(view::urls(*gui), (QStringList{b, c}));
        QCOMPARE(stored_urls(), (QStringList{b, c}));
        QCOMPARE(QApplication::focusWidget(), remove_button(*gui, 0));
    }

    void check_now_keeps_the_focus_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Space") << QStringLiteral("Space");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("mouse") << QStringLiteral("mouse");
    }

    // The button is disabled while the check runs; the focus must not go on
    // to the next input, the beep duration, with its text selected, where the
    // next key would overwrite the setting. It is back on the button when the
    // check ends.
    void check_now_keeps_the_focus()
    {
        QFETCH(QString, how);
        SlowSite slow;
        seed_store({{slow.url, true}});
        auto gui = open_active_window(false);
        QVERIFY(gui);
        QPushButton *check_now = widget<QPushButton>(*gui, "check_now_button");
        const QStringList settings = view::settings_texts(*gui);

        if (how == QLatin1String("mouse")) {
            widget<QLineEdit>(*gui, "site_input")->setFocus(Qt::TabFocusReason);
            QTest::mouseClick(check_now, Qt::LeftButton);
        } else {
            check_now->setFocus(Qt::TabFocusReason);
            QTest::keyClick(check_now,
                            how == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
        }
        QVERIFY(!check_now->isEnabled()); // under way
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), QStringLiteral("Checking now..."));
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QCOMPARE(inputs_with_selection(*gui), QStringList());
        // A key typed meanwhile changes no setting.
        QWidget *typed_into = QApplication::focusWidget() ? QApplication::focusWidget() : gui.get();
        QTest::keyClicks(typed_into, QStringLiteral("9"));
        QCOMPARE(view::settings_texts(*gui), settings);

        QTRY_COMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Manual check complete"));
        QVERIFY(check_now->isEnabled());
        QCOMPARE(QApplication::focusWidget(), check_now);
        QCOMPARE(inputs_with_selection(*gui), QStringList());
        QCOMPARE(view::settings_texts(*gui), settings);
        gui.reset(); // before the server goes
    }

    void shortcuts_work_wherever_the_focus_is_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("where");
        for (const char *where :
             {"site input", "settings input", "row checkbox", "site list", "sound button"}) {
            QTest::addRow("F5, %s", where)
                << int(Qt::Key_F5) << int(Qt::NoModifier) << QString::fromLatin1(where);
            QTest::addRow("Ctrl+P, %s", where)
                << int(Qt::Key_P) << int(Qt::ControlModifier) << QString::fromLatin1(where);
        }
    }

    // F5 checks now and Ctrl+P pauses and resumes; the focus stays where it
    // was and what was typed stays as typed.
    void shortcuts_work_wherever_the_focus_is()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, where);
        seed_store({{a, true}});
        auto gui = open_active_window(false);
        QVERIFY(gui);
        widget<QLineEdit>(*gui, "site_input")->setText(QStringLiteral("half typed"));
        const QStringList settings = view::settings_texts(*gui);
        QSignalSpy checks(&gui->session(), &korvane::MonitorSession::manual_check_started);
        QWidget *focused = place(*gui, where);
        focused->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), focused);

        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (key == Qt::Key_F5) {
            QCOMPARE(checks.count(), 1);
            QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Checking now..."));
            QVERIFY(!view::paused(*gui));
            QTRY_COMPARE(widget<QLabel>(*gui, "status_label")->text(),
                         QStringLiteral("Manual check complete"));
        } else {
            QVERIFY(view::paused(*gui));
            QVERIFY(gui->session().paused());
            QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Monitoring paused"));
            QTest::keyClick(focused, Qt::Key_P, Qt::ControlModifier);
            QVERIFY(!view::paused(*gui));
            QVERIFY(!gui->session().paused());
            QCOMPARE(checks.count(), 0);
        }
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(widget<QLineEdit>(*gui, "site_input")->text(), QStringLiteral("half typed"));
        QCOMPARE(view::settings_texts(*gui), settings);
        QCOMPARE(view::urls(*gui), QStringList{a});
    }

    // The button is disabled until the result has been shown: F5 starts no
    // second check before then, not even once the first one's worker has
    // ended and its result waits to be shown.
    void f5_starts_no_second_check_while_one_runs()
    {
        SlowSite slow;
        seed_store({{slow.url, true}});
        auto gui = open_active_window(false);
        QVERIFY(gui);
        QSignalSpy checks(&gui->session(), &korvane::MonitorSession::manual_check_started);
        QWidget *focused = widget<QLineEdit>(*gui, "site_input");
        focused->setFocus(Qt::OtherFocusReason);

        QTest::keyClick(focused, Qt::Key_F5);
        QCOMPARE(checks.count(), 1);
        QTest::keyClick(focused, Qt::Key_F5);
        auto *worker = gui->session().findChild<ManualCheckThread *>();
        QVERIFY(worker);
        QVERIFY(worker->wait(5000)); // the result is on its way, not yet shown
        QVERIFY(!widget<QPushButton>(*gui, "check_now_button")->isEnabled());
        QTest::keyClick(focused, Qt::Key_F5);
        QCOMPARE(checks.count(), 1);

        QTRY_COMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Manual check complete"));
        QTest::keyClick(focused, Qt::Key_F5);
        QCOMPARE(checks.count(), 2);
        QTRY_VERIFY(widget<QPushButton>(*gui, "check_now_button")->isEnabled());
        gui.reset(); // before the server goes
    }

    void f10_opens_the_menu_bar_data()
    {
        QTest::addColumn<QString>("where");
        for (const char *where : {"site input", "row checkbox", "sound button"})
            QTest::newRow(where) << QString::fromLatin1(where);
    }

    // As on other desktops: F10 opens the first menu, the arrows go on to
    // the others, Escape goes back to where the user was.
    void f10_opens_the_menu_bar()
    {
        QFETCH(QString, where);
        seed_store({{a, true}});
        auto gui = open_active_window(true);
        QVERIFY(gui);
        const QList<QAction *> titles = gui->menuBar()->actions();
        QCOMPARE(titles.size(), 3);
        QMenu *file = titles.at(0)->menu();
        QMenu *database = titles.at(1)->menu();
        QWidget *focused = place(*gui, where);
        focused->setFocus(Qt::OtherFocusReason);

        QTest::keyClick(focused, Qt::Key_F10);
        QTRY_VERIFY(file->isVisible());
        QCOMPARE(gui->menuBar()->activeAction(), titles.at(0));
        QTest::keyClick(file, Qt::Key_Right);
        QTRY_VERIFY(database->isVisible());
        QVERIFY(!file->isVisible());
        QCOMPARE(gui->menuBar()->activeAction(), titles.at(1));

        // The first Escape closes the menu, the second leaves the bar.
        QTest::keyClick(database, Qt::Key_Escape);
        QTRY_VERIFY(!database->isVisible());
        QTest::keyClick(gui->menuBar(), Qt::Key_Escape);
        QVERIFY(!gui->menuBar()->activeAction());
        // Back where the user was. The offscreen platform makes the menu the
        // active window, which loses the place; on an X server (the suite's
        // run there) the window stays active and gets it back.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QCOMPARE(QApplication::focusWidget(), focused);
        QVERIFY(gui->isVisible());
    }

    void the_focus_can_be_seen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("paused");
        for (const char *name :
             {"add_button", "remove", "sound_button", "check_now_button", "apply_button",
              "row checkbox", "site_input", "interval_input", "website_list"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        QTest::newRow("pause_button, running") << QStringLiteral("pause_button") << false;
        QTest::newRow("pause_button, paused") << QStringLiteral("pause_button") << true;
    }

    // Where the focus is shows at a glance: against the same control
    // unfocused, a ring at least one pixel wide around the whole of it
    // changes by a contrast of 3:1 or more. Only the focused state changes:
    // nothing moves and nothing grows.
    void the_focus_can_be_seen()
    {
        QFETCH(QString, name);
        QFETCH(bool, paused);
        seed_store({{a, true}});
        auto gui = open_active_window(paused);
        QVERIFY(gui);
        QWidget *shown = control(*gui, name);
        QVERIFY(shown);
        gui->setFocus(Qt::OtherFocusReason);
        const QRect place = shown->geometry();
        const QSize wanted = fresh_size_hint(shown);
        const QImage unfocused = drawn_around(*gui, shown);

        shown->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), shown);
        QCOMPARE(fresh_size_hint(shown), wanted);
        QCOMPARE(shown->geometry(), place);
        const QImage focused = drawn_around(*gui, shown);
        QCOMPARE(focused.size(), unfocused.size());

        int changed = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                if (contrast(focused.pixel(x, y), unfocused.pixel(x, y)) >= 3.0)
                    ++changed;
            }
        }
        const int perimeter = 2 * (place.width() + place.height());
        QVERIFY2(
            changed >= perimeter,
            qPrintable(QStringLiteral("%1 pixels changed, %2 needed").arg(changed).arg(perimeter)));

        gui->setFocus(Qt::OtherFocusReason);
        QCOMPARE(shown->geometry(), place);
        QCOMPARE(drawn_around(*gui, shown), unfocused);
    }

    // The tooltips name the keys.
    void the_buttons_tell_their_shortcuts()
    {
        seed_store({{a, true}});
        auto gui = open_quiet_window();
        QVERIFY(gui);
        QCOMPARE(widget<QPushButton>(*gui, "check_now_button")->toolTip(),
                 QStringLiteral("Check all sites now (F5)"));
        QCOMPARE(widget<QPushButton>(*gui, "pause_button")->toolTip(),
                 QStringLiteral("Pause or resume monitoring (Ctrl+P)"));
        click(*gui, "pause_button");
        QCOMPARE(widget<QPushButton>(*gui, "pause_button")->toolTip(),
                 QStringLiteral("Pause or resume monitoring (Ctrl+P)"));
    }
};

KORVANE_TEST_MAIN(TestUiKeyboard)
#include "test_ui_keyboard.moc"
