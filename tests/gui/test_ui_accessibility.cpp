// The window used from the keyboard and read by a screen reader: the names
// the assistive tools get, the tab order, the place of the focus on a row
// through a rebuild, Enter in the input, the menu accelerators and Ctrl+Q.
#include "config/build_config.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"

#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSignalSpy>

#include <algorithm>

using namespace ui_test;
namespace view = korvane::testing::view;

namespace {

// What a screen reader reads as the widget's name.
QString read_name(QWidget *widget)
{
    QAccessibleInterface *face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return face ? face->text(QAccessible::Name) : QStringLiteral("<nothing to read>");
}

QString read_description(QWidget *widget)
{
    QAccessibleInterface *face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return face ? face->text(QAccessible::Description) : QStringLiteral("<nothing to read>");
}

QAccessible::Role read_role(QWidget *widget)
{
    QAccessibleInterface *face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return face ? face->role() : QAccessible::NoRole;
}

bool has_pictograph(const QString &text)
{
    const QVector<uint> code_points = text.toUcs4();
    return std::any_of(code_points.begin(), code_points.end(),
                       [](uint code) { return QChar::category(code) == QChar::Symbol_Other; });
}

// The names met by pressing Tab (or Shift+Tab) from the site input until the
// focus comes back to it.
QStringList walk_tab_order(KorvaneGUI &gui, bool forward)
{
    widget<QLineEdit>(gui, "site_input")->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int step = 0; step < 100; ++step) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused) {
            names.append(QStringLiteral("<focus lost>"));
            break;
        }
        if (step > 0 && focused == widget<QLineEdit>(gui, "site_input"))
            break;
        names.append(read_name(focused));
        QTest::keyClick(focused, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    }
    return names;
}

// The names in reading order: the input row, the list with its rows, the
// control row, the sound row, the settings row and the footer link.
QStringList reading_order(const QStringList &urls, bool paused, bool sound_on)
{
    QStringList names{QStringLiteral("New website URL"), QStringLiteral("Add"),
                      QStringLiteral("Monitored websites")};
    for (const QString &url : urls)
        names << QStringLiteral("Monitor ") + url << url << QStringLiteral("Remove ") + url;
    names << (paused ? QStringLiteral("Resume monitoring") : QStringLiteral("Pause monitoring"))
          << (sound_on ? QStringLiteral("Sound on") : QStringLiteral("Sound off"))
          << QStringLiteral("Check now") << QStringLiteral("Beep Duration (s)")
          << QStringLiteral("Beep Frequency (Hz)") << QStringLiteral("Monitoring Interval (min)")
          << QStringLiteral("Timeout (s)") << QStringLiteral("Apply settings")
          << QStringLiteral("Download more utilities from ") + korvane::build::maker_host();
    return names;
}

// The three keyboard stops of a row, in their order.
QWidget *row_part(KorvaneGUI &gui, int row, int part)
{
    switch (part) {
    case 0:
        return row_checkbox(gui, row);
    case 1:
        return site_label(gui, row);
    default:
        return remove_button(gui, row);
    }
}

// A row of the site list as a screen reader finds it: the list's child.
QAccessibleInterface *list_row(KorvaneGUI &gui, int row)
{
    QAccessibleInterface *list =
        QAccessible::queryAccessibleInterface(widget<QListView>(gui, "website_list"));
    return list ? list->child(row) : nullptr;
}

// What a screen reader reads of a row: its name, then its description.
QString read_row(KorvaneGUI &gui, int row)
{
    QAccessibleInterface *face = list_row(gui, row);
    return face ? face->text(QAccessible::Name) + QStringLiteral(" | ") +
                      face->text(QAccessible::Description)
                : QStringLiteral("<no row %1>").arg(row);
}

// What read_row gives for a row of `url` in `state`.
QString row_reads(const QString &url, const char *state)
{
    return url + QStringLiteral(", ") + QLatin1String(state) + QStringLiteral(" | ") +
           QLatin1String(state);
}

// The row's children are its check box, its link and its REMOVE button, in
// that order, each with the row as its parent; the row is its list's child
// at its place, with the list as its parent.
void check_row_tree(KorvaneGUI &gui, int row)
{
    QAccessibleInterface *list =
        QAccessible::queryAccessibleInterface(widget<QListView>(gui, "website_list"));
    QVERIFY(list);
    QAccessibleInterface *face = list->child(row);
    QVERIFY(face && face->isValid());
    QCOMPARE(face->role(), QAccessible::ListItem);
    QCOMPARE(face->parent(), list);
    QCOMPARE(list->indexOfChild(face), row);
    const QList<QObject *> parts{row_checkbox(gui, row), site_label(gui, row),
                                 remove_button(gui, row)};
    QCOMPARE(face->childCount(), parts.size());
    for (int i = 0; i < parts.size(); ++i) {
        QVERIFY(parts.at(i));
        QAccessibleInterface *part = face->child(i);
        QVERIFY(part);
        QCOMPARE(part->object(), parts.at(i));
        QCOMPARE(part->parent(), face);
        QCOMPARE(face->indexOfChild(part), i);
        // Reached from the widget itself, as a focus event reaches it.
        QCOMPARE(QAccessible::queryAccessibleInterface(parts.at(i))->parent(), face);
    }
}

QMenu *menu_titled(KorvaneGUI &gui, const QString &title)
{
    for (QAction *action : gui.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

} // namespace

class TestUiAccessibility : public QObject {
    Q_OBJECT

    const QString a = refused("a");
    const QString b = refused("b");
    const QString c = refused("c");

private slots:
    void every_control_has_a_name_without_pictographs()
    {
        seed_store({{a, true}, {b, false}});
        auto gui = open_quiet_window();
        QVERIFY(gui);

        QWidgetList controls;
        for (QAbstractButton *button : gui->centralWidget()->findChildren<QAbstractButton *>())
            controls.append(button);
        for (QLineEdit *input : gui->centralWidget()->findChildren<QLineEdit *>())
            controls.append(input);
        controls.append(widget<QListView>(*gui, "website_list"));
        // Five buttons, two per row, five inputs and the list.
        QCOMPARE(controls.size(), 5 + 2 * 2 + 5 + 1);
        for (QWidget *control : qAsConst(controls)) {
            const QString shown = control->property("text").toString();
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(shown));
            QVERIFY2(!has_pictograph(read_name(control)), qPrintable(read_name(control)));
        }

        const QStringList seeded{a, b};
        QCOMPARE(view::urls(*gui), seeded);
        for (int row = 0; row < seeded.size(); ++row) {
            const QString url = seeded.at(row);
            QCOMPARE(read_name(row_checkbox(*gui, row)), QStringLiteral("Monitor ") + url);
            QCOMPARE(read_name(remove_button(*gui, row)), QStringLiteral("Remove ") + url);
            // The link is read as the address, not as its markup.
            QCOMPARE(read_name(site_label(*gui, row)), url);
        }

        // Each input is named after the label before it, and the label points
        // at it, so a screen reader can tie the two together.
        QHash<QWidget *, QLabel *> label_of;
        for (QLabel *label : gui->centralWidget()->findChildren<QLabel *>()) {
            if (label->buddy())
                label_of.insert(label->buddy(), label);
        }
        QVERIFY(label_of.value(widget<QLineEdit>(*gui, "site_input")));
        QCOMPARE(label_of.value(widget<QLineEdit>(*gui, "site_input"))->text(),
                 QStringLiteral("ENTER NEW WEBSITE FOR MONITORING:"));
        QCOMPARE(read_description(widget<QLineEdit>(*gui, "site_input")),
                 widget<QLineEdit>(*gui, "site_input")->placeholderText());
        QVERIFY(label_of.value(widget<QListView>(*gui, "website_list")));
        QCOMPARE(label_of.value(widget<QListView>(*gui, "website_list"))->text(),
                 QStringLiteral("MONITORED WEBSITES:"));
        for (QLineEdit *input : {widget<QLineEdit>(*gui, "beep_duration_input"),
                                 widget<QLineEdit>(*gui, "beep_frequency_input"),
                                 widget<QLineEdit>(*gui, "interval_input"),
                                 widget<QLineEdit>(*gui, "timeout_input")}) {
            QLabel *label = label_of.value(input);
            QVERIFY2(label, qPrintable(read_name(input)));
            QCOMPARE(read_name(input) + QLatin1Char(':'), label->text());
        }

        // The banner is a status element named by its text; the status line
        // is read as its text; the countdown keeps one name and gives its
        // time when asked; the dot says whether monitoring runs.
        QCOMPARE(read_role(widget<QLabel>(*gui, "status_display")), QAccessible::StatusBar);
        QCOMPARE(read_name(widget<QLabel>(*gui, "status_display")),
                 widget<QLabel>(*gui, "status_display")->text());
        QCOMPARE(read_name(widget<QLabel>(*gui, "status_label")),
                 widget<QLabel>(*gui, "status_label")->text());
        QCOMPARE(read_description(widget<QLabel>(*gui, "status_label")),
                 QStringLiteral("Status line"));
        QCOMPARE(read_name(widget<QLabel>(*gui, "countdown_label")), QStringLiteral("Next check"));
        QCOMPARE(read_description(widget<QLabel>(*gui, "countdown_label")),
                 widget<QLabel>(*gui, "countdown_label")->text());
        QCOMPARE(read_name(widget<QLabel>(*gui, "monitor_indicator")),
                 QStringLiteral("Monitoring active"));
    }

    void names_follow_the_state()
    {
        seed_store({{a, true}});
        auto gui = open_quiet_window();
        QVERIFY(gui);

        // The PAUSE button, and the dot beside it, whose colour says the same.
        const auto pause_names = [&gui] {
            return QStringList{read_name(widget<QPushButton>(*gui, "pause_button")),
                               read_name(widget<QLabel>(*gui, "monitor_indicator"))};
        };
        const QStringList running{QStringLiteral("Pause monitoring"),
                                  QStringLiteral("Monitoring active")};
        QCOMPARE(pause_names(), running);
        click(*gui, "pause_button");
        QCOMPARE(pause_names(), (QStringList{QStringLiteral("Resume monitoring"),
                                             QStringLiteral("Monitoring paused")}));
        click(*gui, "pause_button");
        QCOMPARE(pause_names(), running);

        QCOMPARE(read_name(widget<QPushButton>(*gui, "sound_button")), QStringLiteral("Sound off"));
        click(*gui, "sound_button");
        QCOMPARE(read_name(widget<QPushButton>(*gui, "sound_button")), QStringLiteral("Sound on"));
        click(*gui, "sound_button");
        QCOMPARE(read_name(widget<QPushButton>(*gui, "sound_button")), QStringLiteral("Sound off"));

        deliver_result(*gui, {}, {a});
        QCOMPARE(read_name(widget<QLabel>(*gui, "status_display")),
                 QStringLiteral("1 SITE(S) UNAVAILABLE"));
        deliver_result(*gui, {a}, {});
        QCOMPARE(read_name(widget<QLabel>(*gui, "status_display")),
                 QStringLiteral("ALL SITES AVAILABLE"));
        // Asked for, the countdown reads the time it shows now.
        gui->session().tick_countdown();
        QCOMPARE(read_name(widget<QLabel>(*gui, "countdown_label")), QStringLiteral("Next check"));
        QCOMPARE(read_description(widget<QLabel>(*gui, "countdown_label")), view::countdown(*gui));
    }

    void tab_order_follows_the_reading_order_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("listed"); // afterwards
        QTest::addColumn<bool>("forward");
        const std::pair<const char *, QStringList> changes[] = {
            {"first result", {a, b, c}},
            {"another result", {a, b, c}},
            {"site added", {a, b, c, refused("added")}},
            {"site removed", {a, c}},
        };
        for (const auto &[change, listed] : changes) {
            QTest::addRow("%s, Tab", change) << QString::fromLatin1(change) << listed << true;
            QTest::addRow("%s, Shift+Tab", change)
                << QString::fromLatin1(change) << listed << false;
        }
    }

    // The rows are built again after the controls below the list exist: the
    // walk shows whether they still come where they are read.
    void tab_order_follows_the_reading_order()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, listed);
        QFETCH(bool, forward);
        seed_store({{a, true}, {b, false}, {c, true}});
        const bool paused = change != QLatin1String("first result");
        auto gui = open_active_window(paused);
        QVERIFY(gui);

        if (change == QLatin1String("another result")) {
            deliver_result(*gui, {a}, {c});
        } else if (change == QLatin1String("site added")) {
            widget<QLineEdit>(*gui, "site_input")->setText(refused("added"));
            click(*gui, "add_button");
        } else if (change == QLatin1String("site removed")) {
            remove_button(*gui, 1)->click();
        }

        QCOMPARE(stored_urls(), listed);
        // The store as seeded holds the tone off.
        QStringList expected = reading_order(listed, paused, false);
        if (!forward)
            std::reverse(expected.begin() + 1, expected.end());
        // Joined, so that a failure shows the whole walk.
        QCOMPARE(walk_tab_order(*gui, forward).join(QLatin1String(" | ")),
                 expected.join(QLatin1String(" | ")));
    }

    void focus_keeps_its_place_on_a_row_through_a_rebuild_data()
    {
        QTest::addColumn<int>("sites");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("part"); // 0 checkbox, 1 link, 2 remove button
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("expected_row"); // -1: the list itself

        QTest::newRow("checkbox, new result") << 3 << 1 << 0 << false << 1;
        QTest::newRow("link, new result") << 3 << 1 << 1 << false << 1;
        QTest::newRow("remove button, new result") << 3 << 2 << 2 << false << 2;
        QTest::newRow("first row removed: next site's button") << 3 << 0 << 2 << true << 0;
        QTest::newRow("last row removed: the one above") << 3 << 2 << 2 << true << 1;
        QTest::newRow("only row removed: the list") << 1 << 0 << 2 << true << -1;
    }

    // A removal builds the rows again and a result rewrites them; a keyboard
    // user on a row must stay there and not land on the pause button, where
    // Space would pause monitoring.
    void focus_keeps_its_place_on_a_row_through_a_rebuild()
    {
        QFETCH(int, sites);
        QFETCH(int, row);
        QFETCH(int, part);
        QFETCH(bool, remove);
        QFETCH(int, expected_row);
        const QStringList urls{a, b, c};
        std::vector<store::Site> seeded;
        for (int i = 0; i < sites; ++i)
            seeded.push_back({urls.at(i), true});
        seed_store(seeded);
        auto gui = open_active_window(true);
        QVERIFY(gui);
        QStringList listed = urls.mid(0, sites);
        // The links flash, so that the result below writes them anew.
        deliver_result(*gui, {}, listed);
        view::banner(*gui).tick_list_flash();

        QPointer<QWidget> before = row_part(*gui, row, part);
        QVERIFY(before);
        before->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), before.data());

        if (remove)
            QTest::keyClick(before, Qt::Key_Space);
        else
            deliver_result(*gui, listed, {});
        if (remove)
            listed.removeAt(row);

        QCOMPARE(list_rows(*gui), remove ? sites - 1 : sites);
        QCOMPARE(view::urls(*gui), listed);
        QWidget *expected = expected_row < 0 ? widget<QListView>(*gui, "website_list")
                                             : row_part(*gui, expected_row, part);
        QVERIFY(expected);
        // Rebuilt after a removal; a result keeps the row widgets.
        QCOMPARE(expected != before.data(), remove);
        QCOMPARE(QApplication::focusWidget(), expected);
        if (part == 1 && expected_row >= 0) {
            // The link was written anew and is still taken: Enter opens it.
            UrlCatcher catcher;
            QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
            auto forget_handler =
                qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });
            QTest::keyClick(expected, Qt::Key_Return);
            QCOMPARE(catcher.opened, QStringList{listed.at(expected_row)});
        }
        // A second result leaves it there just the same.
        deliver_result(*gui, listed, {});
        expected = expected_row < 0 ? widget<QListView>(*gui, "website_list")
                                    : row_part(*gui, expected_row, part);
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    void a_row_reached_by_the_keyboard_is_scrolled_into_view()
    {
        std::vector<store::Site> many;
        for (int i = 0; i < 40; ++i)
            many.push_back({refused(qPrintable(QStringLiteral("site%1").arg(i))), false});
        seed_store(many);
        auto gui = open_active_window(false);
        QVERIFY(gui);
        QListView *list = widget<QListView>(*gui, "website_list");
        const QRect view = list->viewport()->rect();
        // It starts out of sight.
        QVERIFY(!view.contains(list->visualRect(list->model()->index(39, 0))));

        // Shift+Tab from the pause button lands on the last row's button.
        widget<QPushButton>(*gui, "pause_button")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget<QPushButton>(*gui, "pause_button"), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), remove_button(*gui, 39));
        QVERIFY(view.contains(list->visualRect(list->model()->index(39, 0))));

        // And Tab from the list itself onto the first row brings it back.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row_checkbox(*gui, 0));
        QVERIFY(view.contains(list->visualRect(list->model()->index(0, 0))));
    }

    // A link label is one stop whichever way it is reached, with its link
    // taken at once, so that Enter opens it.
    void links_are_one_stop_and_enter_opens_them()
    {
        seed_store({{a, true}}); // fails: its link flashes
        auto gui = open_active_window(false);
        QVERIFY(gui);
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
                 QStringLiteral("1 SITE(S) UNAVAILABLE"));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        auto forget_handler =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });

        QLabel *link = site_label(*gui, 0);
        row_checkbox(*gui, 0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row_checkbox(*gui, 0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QVERIFY(link->hasSelectedText());
        QTest::keyClick(link, Qt::Key_Return);
        QCOMPARE(catcher.opened, QStringList{a});

        // The flasher writes the link again at every tick, in one colour and
        // then the other (which comes first depends on the ticks before the
        // timer was held); it stays taken.
        QString colour;
        for (int tick = 0; tick < 2; ++tick) {
            view::banner(*gui).tick_list_flash();
            const QString now = view::blink(link);
            QVERIFY2(now == QLatin1String("red") || now == QLatin1String("blue"), qPrintable(now));
            if (tick > 0)
                QCOMPARE(now, view::other_blink(colour));
            colour = now;
            QVERIFY(link->hasSelectedText());
        }
        QTest::keyClick(link, Qt::Key_Return);
        QCOMPARE(catcher.opened, (QStringList{a, a}));

        // Left forwards and backwards, and reached backwards.
        QTest::keyClick(link, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), remove_button(*gui, 0));
        QTest::keyClick(remove_button(*gui, 0), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), link);
        QVERIFY(link->hasSelectedText());
        QTest::keyClick(link, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), row_checkbox(*gui, 0));

        // The footer, the last stop: reached by Shift+Tab from the first one.
        widget<QLineEdit>(*gui, "site_input")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget<QLineEdit>(*gui, "site_input"), Qt::Key_Tab, Qt::ShiftModifier);
        auto *footer = qobject_cast<QLabel *>(QApplication::focusWidget());
        QVERIFY(footer);
        QVERIFY(footer->hasSelectedText());
        QTest::keyClick(footer, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(catcher.opened, (QStringList{a, a, korvane::build::maker_url()}));
    }

    void enter_in_the_input_adds_the_site_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    // Typed and sent from the keyboard alone, as a user without a mouse does.
    void enter_in_the_input_adds_the_site()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        seed_store({{a, true}});
        auto gui = open_active_window(true);
        QVERIFY(gui);

        widget<QLineEdit>(*gui, "site_input")->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("127.0.0.1:9/typed"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));

        const QString added = QStringLiteral("https://127.0.0.1:9/typed");
        QCOMPARE(view::urls(*gui), (QStringList{a, added}));
        QCOMPARE(stored_urls(), (QStringList{a, added}));
        QCOMPARE(list_rows(*gui), 2);
        QVERIFY(widget<QLineEdit>(*gui, "site_input")->text().isEmpty());
        // Ready for the next address.
        QCOMPARE(QApplication::focusWidget(), widget<QLineEdit>(*gui, "site_input"));
    }

    void menu_accelerators_reach_every_entry_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("menu_key");
        QTest::addColumn<int>("entry_key");
        QTest::addColumn<QString>("entry");

        const QString file = QStringLiteral("&File");
        const QString database = QStringLiteral("&Database");
        const QString help = QStringLiteral("&Help");
        QTest::newRow("Alt+F, X") << file << int(Qt::Key_F) << int(Qt::Key_X)
                                  << QStringLiteral("E&xit");
        QTest::newRow("Alt+D, E") << database << int(Qt::Key_D) << int(Qt::Key_E)
                                  << QStringLiteral("&Export Database");
        QTest::newRow("Alt+D, I") << database << int(Qt::Key_D) << int(Qt::Key_I)
                                  << QStringLiteral("&Import Database");
        QTest::newRow("Alt+D, O") << database << int(Qt::Key_D) << int(Qt::Key_O)
                                  << QStringLiteral("&Open Database Folder");
        QTest::newRow("Alt+D, R") << database << int(Qt::Key_D) << int(Qt::Key_R)
                                  << QStringLiteral("&Reset Database");
        QTest::newRow("Alt+H, A") << help << int(Qt::Key_H) << int(Qt::Key_A)
                                  << QStringLiteral("&About");
    }

    // The entries' own handlers are taken off first: the test looks only at
    // which entry the keys reach, without dialogs, files or a closed window.
    void menu_accelerators_reach_every_entry()
    {
        QFETCH(QString, menu);
        QFETCH(int, menu_key);
        QFETCH(int, entry_key);
        QFETCH(QString, entry);
        seed_store({{a, true}});
        auto gui = open_active_window(true);
        QVERIFY(gui);
        QMenu *opened = menu_titled(*gui, menu);
        QVERIFY(opened);

        std::vector<std::unique_ptr<QSignalSpy>> spies;
        QStringList entries;
        for (QAction *title : gui->menuBar()->actions()) {
            for (QAction *action : title->menu()->actions()) {
                QObject::disconnect(action, &QAction::triggered, gui.get(), nullptr);
                spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
                entries.append(action->text());
            }
        }
        QCOMPARE(entries.size(), 6);

        // From the text input, where a user is most of the time.
        widget<QLineEdit>(*gui, "site_input")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget<QLineEdit>(*gui, "site_input"), Qt::Key(menu_key), Qt::AltModifier);
        QTRY_VERIFY(opened->isVisible());
        QTest::keyClick(opened, Qt::Key(entry_key));

        QStringList triggered;
        for (std::size_t i = 0; i < spies.size(); ++i) {
            if (spies.at(i)->count() > 0)
                triggered.append(entries.at(int(i)));
        }
        QCOMPARE(triggered, QStringList{entry});
        QTRY_VERIFY(!opened->isVisible());
        QVERIFY(gui->isVisible());
    }

    void ctrl_q_quits_wherever_the_focus_is_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("site input") << QStringLiteral("site input");
        QTest::newRow("settings input") << QStringLiteral("settings input");
        QTest::newRow("row checkbox") << QStringLiteral("row checkbox");
        QTest::newRow("site list") << QStringLiteral("site list");
    }

    void ctrl_q_quits_wherever_the_focus_is()
    {
        QFETCH(QString, where);
        seed_store({{a, true}});
        auto gui = open_active_window(false);
        QVERIFY(gui);
        // The worker object itself, to see it end.
        QPointer<KorvaneThread> worker = gui->findChild<KorvaneThread *>();
        QVERIFY(worker);

        QWidget *target = widget<QLineEdit>(*gui, "site_input");
        if (where == QLatin1String("settings input"))
            target = widget<QLineEdit>(*gui, "interval_input");
        else if (where == QLatin1String("row checkbox"))
            target = row_checkbox(*gui, 0);
        else if (where == QLatin1String("site list"))
            target = widget<QListView>(*gui, "website_list");
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);

        QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        // Through closeEvent: the worker stopped and the store closed first.
        QTRY_VERIFY(!gui->isVisible());
        // Closed for good: the check-now button starts nothing any more.
        widget<QPushButton>(*gui, "check_now_button")->click();
        QVERIFY(widget<QPushButton>(*gui, "check_now_button")->isEnabled());
        QVERIFY(widget<QLabel>(*gui, "status_label")->text() != QLatin1String("Checking now..."));
        QVERIFY(!gui->session().monitor_worker());
        QVERIFY(!worker || worker->isFinished());
        QVERIFY(!gui->session().store_open());
    }

    // Each row says its URL and its state, which follow every result and the
    // row's check box; its controls are its children.
    void rows_say_their_state_and_hold_their_controls()
    {
        const QString down = refused("down");
        const QString up = refused("up");
        const QString off = refused("off");
        seed_store({{down, true}, {up, true}, {off, false}});
        auto gui = open_active_window(true);
        QVERIFY(gui);
        deliver_result(*gui, {up}, {down});
        QCOMPARE(read_row(*gui, 0), row_reads(down, "unavailable"));
        QCOMPARE(read_row(*gui, 1), row_reads(up, "available"));
        QCOMPARE(read_row(*gui, 2), row_reads(off, "disabled"));
        for (int row = 0; row < 3; ++row)
            check_row_tree(*gui, row);

        deliver_result(*gui, {down}, {up});
        QCOMPARE(read_row(*gui, 0), row_reads(down, "available"));
        QCOMPARE(read_row(*gui, 1), row_reads(up, "unavailable"));
        QCOMPARE(read_row(*gui, 2), row_reads(off, "disabled"));

        row_checkbox(*gui, 1)->click();
        QCOMPARE(read_row(*gui, 1), row_reads(up, "disabled"));
        for (int row = 0; row < 3; ++row)
            check_row_tree(*gui, row);
    }

    // A row far from the view reads the same, with no children until it
    // comes into view with its widgets.
    void a_row_far_from_the_view_reads_its_state()
    {
        std::vector<store::Site> many;
        for (int i = 0; i < 150; ++i)
            many.push_back({refused("far") + QString::number(i), true});
        seed_store(many);
        auto gui = open_active_window(true);
        QVERIFY(gui);
        QStringList up;
        for (int i = 0; i < 150; i += 2)
            up.append(many[std::size_t(i)].url);
        QStringList down;
        for (int i = 1; i < 150; i += 2)
            down.append(many[std::size_t(i)].url);
        deliver_result(*gui, up, down);

        QAccessibleInterface *list =
            QAccessible::queryAccessibleInterface(widget<QListView>(*gui, "website_list"));
        QVERIFY(list);
        QCOMPARE(list->childCount(), 150);
        const int far = 121;
        QAccessibleInterface *face = list->child(far);
        QVERIFY(face && face->isValid());
        QCOMPARE(face->role(), QAccessible::ListItem);
        QCOMPARE(read_row(*gui, far), row_reads(many[std::size_t(far)].url, "unavailable"));
        QCOMPARE(read_row(*gui, far - 1), row_reads(many[std::size_t(far - 1)].url, "available"));
        QCOMPARE(face->childCount(), 0);
        QCOMPARE(face->parent(), list);
        QCOMPARE(list->indexOfChild(face), far);

        QListView *view = widget<QListView>(*gui, "website_list");
        view->scrollTo(view->model()->index(far, 0));
        QTRY_VERIFY(list->child(far) && list->child(far)->childCount() == 3);
        check_row_tree(*gui, far);
        QCOMPARE(read_row(*gui, far), row_reads(many[std::size_t(far)].url, "unavailable"));
    }
};

KORVANE_TEST_MAIN(TestUiAccessibility)
#include "test_ui_accessibility.moc"
