// The site list shown with more rows than fit: rows scrolled or resized into
// view show the flasher's colour and the last result's dot, a result or an
// edit keeps the rows and the scroll position while showing what fresh rows
// would, and rows thrown away by a rebuild go.
#include "tests/gui/ui_fixture.h"
#include "tests/support/import_file.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

using namespace ui_test;
namespace view = korvane::testing::view;

namespace {

QStringList numbered(const char *prefix, int count)
{
    QStringList urls;
    for (int i = 0; i < count; ++i)
        urls.append(refused(prefix) + QString::number(i));
    return urls;
}

// Another list taken by the session the way an import takes it (and stored),
// its signals held back so that only the rows' own showing below runs.
void take_list(KorvaneGUI &gui, const QStringList &urls)
{
    const QString file = QDir(korvane::build::store_home()).filePath(QStringLiteral("list.json"));
    QVERIFY(korvane::testing::write_import_file(file, korvane::testing::enabled_sites(urls)));
    const QSignalBlocker quiet(&gui.session());
    QVERIFY(gui.session().import_file(file));
    QVERIFY(QTest::qWaitFor([&] { return !gui.session().replacing(); }, 30000));
}

bool in_view(KorvaneGUI &gui, int row)
{
    QListView *list = widget<QListView>(gui, "website_list");
    return list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect());
}

QList<int> rows_in_view(KorvaneGUI &gui)
{
    QList<int> rows;
    for (int row = 0; row < list_rows(gui); ++row) {
        if (in_view(gui, row))
            rows.append(row);
    }
    return rows;
}

QWidgetList row_widgets(KorvaneGUI &gui)
{
    QWidgetList rows;
    for (int row = 0; row < list_rows(gui); ++row)
        rows.append(row_widget(gui, row));
    return rows;
}

// The row widgets the list's viewport still holds, shown or not.
int widgets_in_viewport(KorvaneGUI &gui)
{
    int count = 0;
    for (QObject *child : widget<QListView>(gui, "website_list")->viewport()->children())
        count += child->isWidgetType() ? 1 : 0;
    return count;
}

// The list flasher's ticks, and the colour the last one gave as the failing
// rows show it: the first read off the first row in view (which must fail),
// each later one the other colour.
class Flasher {
public:
    explicit Flasher(KorvaneGUI &gui)
        : gui_(gui)
    {
    }

    void tick()
    {
        view::banner(gui_).tick_list_flash();
        if (!colour_.isEmpty()) {
            colour_ = view::other_blink(colour_);
            return;
        }
        colour_ = view::blink(site_label(gui_, rows_in_view(gui_).value(0)));
        if (colour_ != QLatin1String("red") && colour_ != QLatin1String("blue"))
            colour_ = QStringLiteral("no colour at the first tick: ") + colour_;
    }

    const QString &colour() const { return colour_; }

private:
    KorvaneGUI &gui_;
    QString colour_;
};

// What each row shows once scrolled into view, top to bottom; the scroll
// position is put back.
QStringList flashes_scrolling_through(KorvaneGUI &gui)
{
    QScrollBar *bar = widget<QListView>(gui, "website_list")->verticalScrollBar();
    const int kept = bar->value();
    QStringList seen;
    for (int row = 0; row < list_rows(gui); ++row)
        seen.append(QStringLiteral("never in view"));
    for (int value = 0;; value += std::max(1, bar->pageStep() / 2)) {
        bar->setValue(std::min(value, bar->maximum()));
        for (const int row : rows_in_view(gui))
            seen[row] = view::blink(site_label(gui, row));
        if (bar->value() >= bar->maximum())
            break;
    }
    bar->setValue(kept);
    return seen;
}

enum class Into { ScrollBar, Keyboard, TallerWindow };

} // namespace

Q_DECLARE_METATYPE(Into)

class TestUiRowsInView : public QObject {
    Q_OBJECT

    std::unique_ptr<KorvaneGUI> gui;
    const QStringList sites = numbered("row", 40);

    // Shown and active, monitoring paused after the first result (every site
    // failing), so that only the test brings results and ticks.
    bool open(int site_count)
    {
        std::vector<store::Site> seeded;
        for (int i = 0; i < site_count; ++i)
            seeded.push_back({sites.at(i), true});
        seed_store(seeded);
        gui = open_quiet_window();
        if (!gui)
            return false;
        click(*gui, "pause_button");
        gui->show();
        gui->activateWindow();
        return QTest::qWaitForWindowActive(gui.get()) &&
               widget<QLabel>(*gui, "status_display")->text() ==
                   QString::number(site_count) + QStringLiteral(" SITE(S) UNAVAILABLE");
    }

private slots:
    void init() { QVERIFY(open(40)); }
    void cleanup() { gui.reset(); }

    void a_row_brought_into_view_shows_the_flash_colour_data()
    {
        QTest::addColumn<Into>("into");
        QTest::addColumn<int>("ticks");
        QTest::newRow("scroll bar, one tick") << Into::ScrollBar << 1;
        QTest::newRow("scroll bar, two ticks") << Into::ScrollBar << 2;
        QTest::newRow("keyboard, three ticks") << Into::Keyboard << 3;
        QTest::newRow("taller window, two ticks") << Into::TallerWindow << 2;
    }

    void a_row_brought_into_view_shows_the_flash_colour()
    {
        QFETCH(Into, into);
        QFETCH(int, ticks);
        const int last = sites.size() - 1;
        QVERIFY(!in_view(*gui, last));
        const QList<int> first_view = rows_in_view(*gui);
        QVERIFY(first_view.size() >= 3);

        Flasher flasher(*gui);
        for (int tick = 0; tick < ticks; ++tick) {
            flasher.tick();
            for (const int row : first_view)
                QCOMPARE(view::blink(site_label(*gui, row)), flasher.colour());
        }

        switch (into) {
        case Into::ScrollBar:
            widget<QListView>(*gui, "website_list")
                ->verticalScrollBar()
                ->setValue(widget<QListView>(*gui, "website_list")->verticalScrollBar()->maximum());
            break;
        case Into::Keyboard:
            // Shift+Tab from the pause button lands on the last row.
            widget<QPushButton>(*gui, "pause_button")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(widget<QPushButton>(*gui, "pause_button"), Qt::Key_Tab,
                            Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), remove_button(*gui, last));
            break;
        case Into::TallerWindow:
            gui->resize(gui->width(), gui->height() + 40 * (last + 1));
            QTRY_VERIFY(in_view(*gui, last));
            break;
        }
        QVERIFY(in_view(*gui, last));
        const QList<int> now_in_view = rows_in_view(*gui);
        for (const int row : now_in_view)
            QCOMPARE(view::blink(site_label(*gui, row)), flasher.colour());

        // And the next tick reaches the rows now in view.
        flasher.tick();
        for (const int row : now_in_view)
            QCOMPARE(view::blink(site_label(*gui, row)), flasher.colour());
    }

    // A row unchecked keeps the colour of the last tick that found it
    // enabled, in view or not.
    void an_unchecked_row_keeps_its_last_colour_when_it_comes_into_view()
    {
        const int last = sites.size() - 1;
        Flasher flasher(*gui);
        flasher.tick();
        const QString then = flasher.colour();
        row_checkbox(*gui, last)->click();
        QVERIFY(!view::ticked(*gui, sites.at(last)));
        QVERIFY(!stored_flags().value(sites.at(last)));
        flasher.tick();
        QCOMPARE(view::blink(site_label(*gui, 0)), view::other_blink(then));

        widget<QListView>(*gui, "website_list")
            ->scrollTo(widget<QListView>(*gui, "website_list")->model()->index(last, 0));
        QVERIFY(in_view(*gui, last));
        QCOMPARE(view::blink(site_label(*gui, last)), then);
        QCOMPARE(view::blink(site_label(*gui, last - 1)), flasher.colour());
    }

    // A result keeps the rows; what they show is what fresh rows would:
    // the new dots and labels without the flasher's style, in view now or
    // once scrolled there.
    void a_result_keeps_the_rows_and_shows_them_fresh()
    {
        QListView *list = widget<QListView>(*gui, "website_list");
        Flasher flasher(*gui);
        flasher.tick();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        flasher.tick(); // the rows at the top now hold the older colour
        const QWidgetList before = row_widgets(*gui);
        QVERIFY(!before.contains(nullptr));

        // Even rows answer now, odd ones still fail.
        QStringList up;
        QStringList down;
        for (int i = 0; i < sites.size(); ++i)
            (i % 2 == 0 ? up : down).append(sites.at(i));
        deliver_result(*gui, up, down);
        QCOMPARE(row_widgets(*gui), before);

        auto check_view = [&] {
            const QList<int> rows = rows_in_view(*gui);
            QVERIFY(!rows.isEmpty());
            for (const int row : rows) {
                QCOMPARE(view::blink(site_label(*gui, row)), QStringLiteral("none"));
                const char *colour = row % 2 == 0 ? "#00AA00" : "#FF0000";
                QVERIFY2(status_dot(*gui, row)->styleSheet().contains(QLatin1String(colour)),
                         qPrintable(QString::number(row)));
            }
        };
        check_view();
        list->verticalScrollBar()->setValue(0);
        check_view();

        // The alternation starts again from the next tick, on the failing
        // rows only, in view or once scrolled there.
        flasher.tick();
        for (const int row : rows_in_view(*gui))
            QCOMPARE(view::blink(site_label(*gui, row)),
                     row % 2 == 0 ? QStringLiteral("none") : flasher.colour());
        QStringList expected;
        for (int row = 0; row < sites.size(); ++row)
            expected.append(row % 2 == 0 ? QStringLiteral("none") : flasher.colour());
        QCOMPARE(flashes_scrolling_through(*gui), expected);
    }

    // Flags changed without the checkbox, as an import of the same list does:
    // the rows show them, and showing them switches, stores and restarts
    // nothing (the store holds the session's one change).
    void flags_changed_elsewhere_show_without_switching_anything()
    {
        QHash<QString, bool> stored = stored_flags();
        const int before = worker_number(*gui);
        QVERIFY(gui->session().set_enabled(1, false));
        stored.insert(sites.at(1), false);
        // The command's own restart; the rows' showing must add none.
        QVERIFY(worker_replaced(*gui, before));
        const int worker = worker_number(*gui);
        rows_of(*gui).show_list();

        QVERIFY(!row_checkbox(*gui, 1)->isChecked());
        QVERIFY(row_checkbox(*gui, 0)->isChecked());
        QVERIFY(status_dot(*gui, 1)->styleSheet().contains(QLatin1String("#FFFF00")));
        // The next tick blinks the failing rows around it and leaves this one.
        Flasher flasher(*gui);
        flasher.tick();
        QCOMPARE(view::blink(site_label(*gui, 1)), QStringLiteral("none"));
        QCOMPARE(view::blink(site_label(*gui, 2)), flasher.colour());
        QVERIFY(worker_kept(*gui, worker));
        QCOMPARE(stored_flags(), stored);
    }

    void edits_keep_the_scroll_position_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("a result") << QStringLiteral("result");
        QTest::newRow("a site added") << QStringLiteral("add");
        QTest::newRow("a site in view removed") << QStringLiteral("remove");
        QTest::newRow("another list") << QStringLiteral("replace");
    }

    void edits_keep_the_scroll_position()
    {
        QFETCH(QString, edit);
        QListView *list = widget<QListView>(*gui, "website_list");
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);

        QStringList expected = sites;
        QStringList stored = sites;
        if (edit == QLatin1String("result")) {
            deliver_result(*gui, {}, sites);
        } else if (edit == QLatin1String("add")) {
            widget<QLineEdit>(*gui, "site_input")->setText(refused("added"));
            click(*gui, "add_button");
            expected.append(refused("added"));
            stored = expected;
        } else if (edit == QLatin1String("remove")) {
            const int row = rows_in_view(*gui).value(1);
            QTest::mouseClick(remove_button(*gui, row), Qt::LeftButton);
            expected.removeAt(row);
            stored = expected;
        } else {
            expected = numbered("other", 40);
            take_list(*gui, expected);
            stored = expected;
            rows_of(*gui).show_list();
        }

        QCOMPARE(view::urls(*gui), expected);
        QCOMPARE(stored_urls(), stored);
        QCOMPARE(list->model()->rowCount(), expected.size());
        for (int row = 0; row < expected.size(); ++row) {
            QCOMPARE(list->model()->index(row, 0).data().toString(), expected.at(row));
            QCOMPARE(row_checkbox(*gui, row)->accessibleName(),
                     QStringLiteral("Monitor ") + expected.at(row));
            QVERIFY(site_label(*gui, row)->text().contains(expected.at(row)));
        }
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    }

    // Thousands of sites: every item keeps its URL as its text (what a screen
    // reader reads), while only the rows in and near the view have widgets,
    // however often the list is built again; Tab walks on from row to row,
    // each coming into view, and the looks are those of fresh rows.
    void many_rows_have_widgets_only_near_the_view()
    {
        QListView *list = widget<QListView>(*gui, "website_list");
        const QStringList many = numbered("many", 3000);
        for (const char *other : {"many", "again"}) {
            take_list(*gui, numbered(other, 3000));
            rows_of(*gui).show_list();
        }
        take_list(*gui, many);
        rows_of(*gui).show_list();
        deliver_result(*gui, {}, many);
        QCOMPARE(list->model()->rowCount(), many.size());
        for (int row = 0; row < many.size(); ++row)
            QCOMPARE(list->model()->index(row, 0).data().toString(), many.at(row));
        QTRY_VERIFY2(widgets_in_viewport(*gui) < 200,
                     qPrintable(QString::number(widgets_in_viewport(*gui))));

        int row = rows_in_view(*gui).last();
        remove_button(*gui, row)->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < 20; ++step, ++row) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), row_checkbox(*gui, row + 1));
            QVERIFY(in_view(*gui, row + 1));
            QCOMPARE(row_checkbox(*gui, row + 1)->accessibleName(),
                     QStringLiteral("Monitor ") + many.at(row + 1));
            QVERIFY(status_dot(*gui, row + 1)->styleSheet().contains(QLatin1String("#FF0000")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), site_label(*gui, row + 1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), remove_button(*gui, row + 1));
        }
        Flasher flasher(*gui);
        for (int tick = 0; tick < 2; ++tick) {
            flasher.tick();
            for (const int shown : rows_in_view(*gui))
                QCOMPARE(view::blink(site_label(*gui, shown)), flasher.colour());
        }
        QVERIFY(widgets_in_viewport(*gui) < 200);
    }

    // The rows a rebuild throws away are hidden at once and deleted soon
    // after, so that only the new rows' widgets remain.
    void rows_thrown_away_are_deleted()
    {
        const QStringList many = numbered("many", 250);
        take_list(*gui, many);
        rows_of(*gui).show_list();
        QCOMPARE(list_rows(*gui), 250);
        QPointer<QWidget> old_row = row_widget(*gui, 100);
        QVERIFY(old_row);

        const QStringList few = numbered("few", 3);
        take_list(*gui, few);
        rows_of(*gui).show_list();
        QCOMPARE(list_rows(*gui), 3);
        QVERIFY(!old_row || !old_row->isVisible());
        QTRY_COMPARE(widgets_in_viewport(*gui), 3);
        QVERIFY(!old_row);
        for (int row = 0; row < 3; ++row)
            QVERIFY(row_widget(*gui, row)->isVisible());
    }
};

KORVANE_TEST_MAIN(TestUiRowsInView)
#include "test_ui_rows_in_view.moc"
