// The window as it opens: its sections in order with their texts, fonts and
// looks, the links, the menu bar, the About box and closing from the menu.
#include "config/build_config.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextDocument>

using namespace ui_test;

namespace {

// Gives null for a null layout, for an index past the end (itemAt returns null there) and for an
// item that holds a spacer or a nested layout. A comparison against an expected widget then fails
// with a message instead of crashing.
QWidget *widget_at(QLayout *layout, int index)
{
    QLayoutItem *item = layout ? layout->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

// The counterpart for nested layouts: an item that holds a plain widget or a spacer gives null,
// and so does a missing item.
QLayout *layout_at(QLayout *layout, int index)
{
    QLayoutItem *item = layout ? layout->itemAt(index) : nullptr;
    return item ? item->layout() : nullptr;
}

// The column's sections, without the gaps between them.
QLayoutItem *section_item(QLayout *column, int index)
{
    // The test on column ends the loop at once for a null layout, so callers may pass the result
    // of a failed cast. Here i walks every item while seen counts only those that are not spacers.
    for (int i = 0, seen = 0; column && i < column->count(); ++i) {
        QLayoutItem *item = column->itemAt(i);
        if (item->spacerItem())
            continue;
        // The old value of seen is compared and then raised. With the items section, gap, section,
        // index 1 skips the gap at i = 1 and returns the item at i = 2.
        if (seen++ == index)
            return item;
    }
    return nullptr;
}

// Null when the section does not exist or is a nested layout, as the rows of inputs and buttons
// are. Use section_layout for those.
QWidget *section_widget(QLayout *column, int index)
{
    QLayoutItem *item = section_item(column, index);
    return item ? item->widget() : nullptr;
}

QLayout *section_layout(QLayout *column, int index)
{
    QLayoutItem *item = section_item(column, index);
    return item ? item->layout() : nullptr;
}

// The placeholder stands in for a missing or differently typed widget, so a QCOMPARE on the text
// reports it as a readable mismatch and no null pointer is followed.
QString label_text(QLayout *layout, int index)
{
    auto *label = qobject_cast<QLabel *>(widget_at(layout, index));
    return label ? label->text() : QStringLiteral("<not a label>");
}

bool is_stretch(QLayout *layout, int index)
{
    QLayoutItem *item = layout ? layout->itemAt(index) : nullptr;
    // The policy is a set of flags, so the bit test accepts both Expanding and MinimumExpanding
    // and turns down a fixed gap. Only the horizontal direction counts, which suits the button and
    // footer rows.
    return item && item->spacerItem() && !item->widget() &&
           (item->spacerItem()->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
}

// The target of the one link in a label's rich text, as the label reads it.
QString link_target(const QString &html)
{
    // Parsing with Qt's own rich text engine decodes the entities, so an address escaped in the
    // markup comes back in its plain form and can be compared with the stored URL.
    QTextDocument document;
    document.setHtml(html);
    // A block is a paragraph and a fragment is a run of text in one format. The first fragment
    // formatted as an anchor decides the result; without one the function returns an empty string.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                return format.anchorHref();
        }
    }
    return QString();
}

// A failing QCOMPARE normally returns from this helper alone: the test is marked as failed, but
// the calling slot runs on. The family is compared only when one is given.
void check_font(const QFont &font, int points, bool bold, const char *family = nullptr)
{
    QCOMPARE(font.pointSize(), points);
    QCOMPARE(font.bold(), bold);
    if (family)
        QCOMPARE(font.family(), QString::fromLatin1(family));
}

} // namespace

// Qt Test runs each private slot as a test of its own. Every test seeds the store before it builds
// the window, because the window takes its sites and settings from there.
class TestUiWindow : public QObject {
    Q_OBJECT

private slots:
    void opens_with_the_stored_state_before_any_result()
    {
        store::Settings settings = quiet_settings();
        settings.beep_duration = 7;
        settings.beep_frequency = 880;
        settings.interval_minutes = 30;
        settings.timeout_seconds = 4;
        // The first site is enabled and the second disabled, so that rows 0 and 1 show both
        // starting looks below.
        seed_store({{refused("on"), true}, {refused("off"), false}}, settings);

        KorvaneGUI gui;
        // Nothing has been handled yet: results come through the event loop.
        QCOMPARE(widget<QLabel>(gui, "status_display")->text(),
                 QStringLiteral("ALL SITES AVAILABLE"));
        // The banner starts out green although the enabled row starts out red. The two are
        // separate until a result arrives, so no step that runs the event loop may be put between
        // the constructor and these checks.
        QVERIFY(widget<QLabel>(gui, "status_display")
                    ->styleSheet()
                    .contains(QLatin1String("color: #00AA00")));
        QVERIFY(
            widget<QLabel>(gui, "status_display")->styleSheet().contains(QLatin1String("#CCCC99")));
        QCOMPARE(widget<QLabel>(gui, "status_label")->text(), QStringLiteral("Monitoring active"));
        QCOMPARE(widget<QLabel>(gui, "countdown_label")->text(),
                 QStringLiteral("Next check: 15:00"));
        QCOMPARE(widget<QPushButton>(gui, "pause_button")->text(),
                 QStringLiteral("\u23F8 PAUSE MONITORING"));
        QVERIFY(widget<QLabel>(gui, "monitor_indicator")
                    ->styleSheet()
                    .contains(QLatin1String("#00AA00")));
        QCOMPARE(widget<QPushButton>(gui, "sound_button")->text(),
                 QStringLiteral("\U0001F507 SOUND OFF"));
        QVERIFY(widget<QPushButton>(gui, "sound_button")
                    ->styleSheet()
                    .contains(QLatin1String("#666666")));
        QCOMPARE(widget<QLineEdit>(gui, "beep_duration_input")->text(), QStringLiteral("7"));
        QCOMPARE(widget<QLineEdit>(gui, "beep_frequency_input")->text(), QStringLiteral("880"));
        QCOMPARE(widget<QLineEdit>(gui, "interval_input")->text(), QStringLiteral("30"));
        QCOMPARE(widget<QLineEdit>(gui, "timeout_input")->text(), QStringLiteral("4"));

        // An enabled site shows red until a result says otherwise.
        QCOMPARE(list_rows(gui), 2);
        QVERIFY(status_dot(gui, 0)->styleSheet().contains(QLatin1String("#FF0000")));
        QVERIFY(row_checkbox(gui, 0)->isChecked());
        QVERIFY(status_dot(gui, 1)->styleSheet().contains(QLatin1String("#FFFF00")));
        QVERIFY(!row_checkbox(gui, 1)->isChecked());
    }

    void builds_the_sections_in_order()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        QWidget *central = gui.centralWidget();
        QVERIFY(central);
        // The background has to be the first rule of the sheet, hence startsWith and not contains.
        QVERIFY(central->styleSheet().startsWith(QLatin1String("background-color: #FFFFFF;")));
        auto *column = qobject_cast<QVBoxLayout *>(central->layout());
        QVERIFY(column);
        // 20 px between sections: the spacing and a gap that gives way on
        // short screens.
        QVERIFY(column->itemAt(1)->spacerItem());
        // Only the sum is fixed: the layout's spacing plus the height of the first gap must give
        // 20, however the two share it.
        QCOMPARE(column->spacing() + column->itemAt(1)->sizeHint().height(), 20);
        QCOMPARE(column->contentsMargins(), QMargins(15, 15, 15, 15));
        // Ten sections with a gap between each pair of neighbours: 10 + 9 = 19 items. The next
        // line confirms the ten, so a new section has to change both numbers and the indexes used
        // below.
        QCOMPARE(column->count(), 19);
        QVERIFY(section_item(column, 9) && !section_item(column, 10));

        auto *title = qobject_cast<QLabel *>(section_widget(column, 0));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("KORVANE"));
        check_font(title->font(), 24, true, "Arial");
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        QVERIFY(title->styleSheet().contains(QLatin1String("color: #000066")));

        QCOMPARE(qobject_cast<QLabel *>(section_widget(column, 1))->text(),
                 QStringLiteral("ENTER NEW WEBSITE FOR MONITORING:"));
        check_font(section_widget(column, 1)->font(), 14, true);

        QLayout *input_row = section_layout(column, 2);
        // The comparison is by pointer, so the row must hold this very widget and not merely one
        // that looks like it.
        QCOMPARE(widget_at(input_row, 0), widget<QLineEdit>(gui, "site_input"));
        QCOMPARE(widget_at(input_row, 1), widget<QPushButton>(gui, "add_button"));
        QCOMPARE(widget<QLineEdit>(gui, "site_input")->placeholderText(),
                 QStringLiteral("Enter website URL (e.g., ") + korvane::build::maker_url() +
                     QStringLiteral(")"));
        check_font(widget<QLineEdit>(gui, "site_input")->font(), 12, false);
        QCOMPARE(widget<QPushButton>(gui, "add_button")->text(), QStringLiteral("+ ADD"));
        check_font(widget<QPushButton>(gui, "add_button")->font(), 13, true);
        QVERIFY(widget<QPushButton>(gui, "add_button")
                    ->styleSheet()
                    .contains(QLatin1String("#4CAF50")));
        // The search is case sensitive, so the colour has to be written in the style sheet with
        // the same letter case as here.
        QVERIFY(widget<QPushButton>(gui, "add_button")
                    ->styleSheet()
                    .contains(QLatin1String("#45a049")));

        QCOMPARE(qobject_cast<QLabel *>(section_widget(column, 3))->text(),
                 QStringLiteral("MONITORED WEBSITES:"));
        QCOMPARE(section_widget(column, 4), widget<QListView>(gui, "website_list"));
        QVERIFY(widget<QListView>(gui, "website_list")
                    ->styleSheet()
                    .contains(QLatin1String("height: 40px")));
        QCOMPARE(section_widget(column, 5), widget<QLabel>(gui, "status_display"));
        check_font(widget<QLabel>(gui, "status_display")->font(), 24, true, "Arial");

        QLayout *control_row = section_layout(column, 6);
        QCOMPARE(widget_at(control_row, 0), widget<QPushButton>(gui, "pause_button"));
        QCOMPARE(widget_at(control_row, 1), widget<QLabel>(gui, "monitor_indicator"));
        QCOMPARE(widget<QLabel>(gui, "monitor_indicator")->size(), QSize(20, 20));
        // The stretch takes up the spare width, which keeps the pause button and its indicator on
        // the left and pushes the countdown and status text to the right.
        QVERIFY(is_stretch(control_row, 2));
        // Minimum lacks the expand flag, so the stretch does not ask for extra height. The spacer
        // can be used without a null check because is_stretch has just confirmed it.
        QCOMPARE(control_row->itemAt(2)->spacerItem()->sizePolicy().verticalPolicy(),
                 QSizePolicy::Minimum);
        QCOMPARE(widget_at(control_row, 3), widget<QLabel>(gui, "countdown_label"));
        QCOMPARE(widget_at(control_row, 4), widget<QLabel>(gui, "status_label"));
        check_font(widget<QLabel>(gui, "status_label")->font(), 14, true);

        QLayout *sound_row = section_layout(column, 7);
        QCOMPARE(widget_at(sound_row, 0), widget<QPushButton>(gui, "sound_button"));
        QVERIFY(is_stretch(sound_row, 1));
        QCOMPARE(widget_at(sound_row, 2), widget<QPushButton>(gui, "check_now_button"));
        QCOMPARE(widget<QPushButton>(gui, "check_now_button")->text(),
                 QStringLiteral("\U0001F50D CHECK NOW"));
        QVERIFY(widget<QPushButton>(gui, "check_now_button")
                    ->styleSheet()
                    .contains(QLatin1String("#FF9900")));
        QCOMPARE(widget<QPushButton>(gui, "check_now_button")->sizePolicy().verticalPolicy(),
                 QSizePolicy::Fixed);

        QLayout *settings_row = section_layout(column, 8);
        QCOMPARE(label_text(settings_row, 0), QStringLiteral("SETTINGS:"));
        // Captions and inputs are parallel lists: entry i of one belongs to entry i of the other,
        // so both must be changed together.
        const QStringList captions{
            QStringLiteral("Beep Duration (s):"), QStringLiteral("Beep Frequency (Hz):"),
            QStringLiteral("Monitoring Interval (min):"), QStringLiteral("Timeout (s):")};
        const QList<QLineEdit *> inputs{widget<QLineEdit>(gui, "beep_duration_input"),
                                        widget<QLineEdit>(gui, "beep_frequency_input"),
                                        widget<QLineEdit>(gui, "interval_input"),
                                        widget<QLineEdit>(gui, "timeout_input")};
        // Each caption with its input, so that the row can go on on a
        // second line without parting them.
        for (int i = 0; i < 4; ++i) {
            // Item 0 is the heading, so pair i sits at 1 + i: the beep duration at item 1, the
            // timeout at item 4. Within a pair the caption is item 0 and the input item 1.
            QCOMPARE(label_text(layout_at(settings_row, 1 + i), 0), captions.at(i));
            QCOMPARE(widget_at(layout_at(settings_row, 1 + i), 1), inputs.at(i));
            // Equal minimum and maximum pin the width at 80, whatever room the row has.
            QCOMPARE(inputs.at(i)->minimumWidth(), 80);
            QCOMPARE(inputs.at(i)->maximumWidth(), 80);
        }
        auto *apply = qobject_cast<QPushButton *>(widget_at(settings_row, 5));
        QVERIFY(apply);
        QCOMPARE(apply->text(), QStringLiteral("APPLY SETTINGS"));
        QVERIFY(apply->styleSheet().contains(QLatin1String("min-width: 160px")));
        // One heading, four pairs and the apply button make six items, so nothing else may slip
        // into the row.
        QCOMPARE(settings_row->count(), 6);

        QLayout *footer_row = section_layout(column, 9);
        // A stretch on either side keeps the footer label in the middle.
        QVERIFY(is_stretch(footer_row, 0));
        QVERIFY(is_stretch(footer_row, 2));
        const QString footer = label_text(footer_row, 1);
        // The leading bracket and the closing tag make the match cover the whole text of the link,
        // with nothing before or after it inside the anchor.
        QVERIFY2(footer.contains(QStringLiteral(">Download more utilities from ") +
                                 korvane::build::maker_host() + QStringLiteral("</a>")),
                 qPrintable(footer));
        QVERIFY(footer.contains(QStringLiteral("href=\"") + korvane::build::maker_url() +
                                QStringLiteral("\"")));
    }

    // Wide fonts make the window wider than asked for; no text may be squeezed.
    void no_text_is_squeezed()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        gui.show();
        // Widths mean something only after the window is shown and its layouts have run, so this
        // wait has to come before any measuring.
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QVERIFY(wait_first_result(gui));
        QTest::qWait(50); // the layout follows the new status text
        const auto buttons = gui.centralWidget()->findChildren<QPushButton *>();
        const auto labels = gui.centralWidget()->findChildren<QLabel *>();
        // A lower bound on the buttons found, so that the loop below cannot pass merely because
        // the search came back empty.
        QVERIFY(buttons.size() >= 6);
        QWidgetList widgets;
        for (QPushButton *button : buttons)
            widgets.append(button);
        for (QLabel *label : labels)
            widgets.append(label);
        // Looked up before the loop, since the loop variable named widget hides the fixture's
        // widget function inside it.
        const QLabel *status_line = widget<QLabel>(gui, "status_label");
        for (QWidget *widget : widgets) {
            if (!widget->isVisible())
                continue;
            // The status line may shorten its text when its tooltip holds it.
            if (widget == status_line && widget->toolTip() == status_line->text())
                continue;
            // The text is read as a property because the list mixes labels and buttons, which
            // share no text method in their common base. It names the squeezed widget when the
            // check fails.
            QVERIFY2(widget->width() >= widget->sizeHint().width(),
                     qPrintable(widget->property("text").toString()));
        }
    }

    // The labels hand only web addresses to the desktop, and show a URL as
    // text, never as markup.
    void links_open_only_web_addresses()
    {
        const QString markup = refused("<b>bold</b>");
        const QString local = QStringLiteral("file:///etc/passwd");
        const QStringList listed{refused("plain"), markup, local};
        // Disabled, so that no worker ever requests them.
        seed_store({{listed.at(0), false}, {markup, false}, {local, false}});
        UrlCatcher catcher;
        // The file and ftp schemes are caught as well, so an address that should have been held
        // back would show up in the catcher's list instead of reaching the real desktop.
        for (const char *scheme : {"http", "https", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");

        auto gui = open_quiet_window();
        QVERIFY(gui);
        QCOMPARE(korvane::testing::view::urls(*gui), listed);
        QLabel *markup_label = site_label(*gui, 1);
        // The escaped form must be there and the raw tag absent, which shows that the label
        // displays the brackets as characters.
        QVERIFY(markup_label->text().contains(QLatin1String("&lt;b&gt;bold&lt;/b&gt;")));
        QVERIFY(!markup_label->text().contains(QLatin1String("<b>")));

        // The target is the URL itself; it is what a click on the label sends.
        for (int row = 0; row < 3; ++row) {
            const QString href = link_target(site_label(*gui, row)->text());
            QCOMPARE(href, listed.at(row));
            // Emitting the signal stands in for a mouse click and runs whatever the window
            // connected to it, without having to find the link's position on screen.
            emit site_label(*gui, row)->linkActivated(href);
        }
        auto *footer =
            qobject_cast<QLabel *>(widget_at(section_layout(gui->centralWidget()->layout(), 9), 1));
        QVERIFY(footer);
        emit footer->linkActivated(korvane::build::maker_url());

        // URL handlers are global to the process while the catcher is local to this test, so they
        // are removed before it goes out of scope.
        for (const char *scheme : {"http", "https", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // Four signals were sent but three addresses are expected, in the order sent: the file URL
        // of row 2 is missing. The markup URL goes through QUrl here because its text form may
        // differ from the string typed in.
        QCOMPARE(catcher.opened, (QStringList{refused("plain"), QUrl(markup).toString(),
                                              korvane::build::maker_url()}));
    }

    void menu_bar_has_three_menus_in_order()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        const QList<QAction *> menus = gui.menuBar()->actions();
        QStringList titles;
        for (QAction *action : menus)
            titles.append(action->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Database"),
                                      QStringLiteral("&Help")}));

        // One list per menu, in the order of the titles checked above. That check also proves
        // there are three menus, so entries.at(i) stays in range. The ampersands are part of the
        // text and fix the keyboard mnemonics.
        const QList<QStringList> entries{
            {QStringLiteral("E&xit")},
            {QStringLiteral("&Export Database"), QStringLiteral("&Import Database"),
             QStringLiteral("&Open Database Folder"), QStringLiteral("&Reset Database")},
            {QStringLiteral("&About")}};
        for (int i = 0; i < menus.size(); ++i) {
            QMenu *menu = menus.at(i)->menu();
            QVERIFY(menu);
            QCOMPARE(menu->styleSheet(),
                     QStringLiteral("QMenu { color: #000066; font-size: 14px; }"));
            QStringList texts;
            for (QAction *entry : menu->actions()) {
                QVERIFY(!entry->isSeparator());
                texts.append(entry->text());
                // Only the exit entry carries a shortcut. For the others an empty key sequence is
                // expected, so a shortcut added to any of them fails here.
                const QKeySequence expected = entry->text() == QLatin1String("E&xit")
                                                  ? QKeySequence(QStringLiteral("Ctrl+Q"))
                                                  : QKeySequence();
                QCOMPARE(entry->shortcut(), expected);
            }
            QCOMPARE(texts, entries.at(i));
        }
    }

    void about_box_names_product_maker_and_address()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        QAction *about = gui.menuBar()->actions().at(2)->menu()->actions().at(0);

        // The driver has to exist before the trigger, because the trigger blocks while the box is
        // open and nothing after it could close the box.
        korvane::testing::DialogDriver dialogs;
        about->trigger(); // returns once the box is closed
        QVERIFY(!dialogs.boxes.isEmpty());
        const QString title = dialogs.boxes.first().title;
        const QString text = dialogs.boxes.first().text;
        QCOMPARE(title, QStringLiteral("About Korvane"));
        QVERIFY2(text.startsWith(QLatin1String("<h2>Halcyra 1.4</h2><p>")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("<p>Developed by <b>Quorvex</b></p>")));
        const QString maker = korvane::build::maker_url();
        // A single arg call fills both places marked %1, so the link's target and its visible text
        // must be the same address.
        QVERIFY(
            text.endsWith(QStringLiteral("<p>Visit us at: <a href=\"%1\">%1</a></p>").arg(maker)));
        // Four blocks: the heading and three paragraphs.
        QCOMPARE(text.count(QLatin1String("<p>")), 3);
    }

    // Qt Test pairs this slot with the test through the _data suffix and runs the test once for
    // each row, with a fresh window each time.
    void closing_from_the_menu_stops_the_worker_first_data()
    {
        QTest::addColumn<bool>("by_shortcut");
        QTest::newRow("Ctrl+Q") << true;
        QTest::newRow("File, Exit") << false;
    }

    void closing_from_the_menu_stops_the_worker_first()
    {
        QFETCH(bool, by_shortcut);
        seed_store({{refused("a"), true}});
        auto gui = std::make_unique<KorvaneGUI>();
        gui->show();
        gui->activateWindow();
        // A shortcut works only in the active window, so without this wait the Ctrl+Q row could
        // send its key too early.
        QVERIFY(QTest::qWaitForWindowActive(gui.get()));
        // The worker object itself, to see it end.
        QPointer<KorvaneThread> worker = gui->findChild<KorvaneThread *>();
        QVERIFY(worker);

        if (by_shortcut)
            QTest::keyClick(gui.get(), Qt::Key_Q, Qt::ControlModifier);
        else
            gui->menuBar()->actions().at(0)->menu()->actions().at(0)->trigger();

        // Polls while running the event loop, since the window need not be hidden at the moment
        // the key press or trigger returns.
        QTRY_VERIFY(!gui->isVisible());
        // These checks do not wait: once the window is seen hidden, the session must already be
        // closing, have let go of its worker and have closed the store.
        QVERIFY(gui->session().closing());
        QVERIFY(!gui->session().monitor_worker());
        // Either outcome counts as ended: the thread object is already deleted, or it still exists
        // and has finished running.
        QVERIFY(!worker || worker->isFinished());
        QVERIFY(!gui->session().store_open());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// and the generated code needs the full class above it.
KORVANE_TEST_MAIN(TestUiWindow)
#include "test_ui_window.moc"
