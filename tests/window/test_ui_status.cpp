// What a check result does to the window: the banner and the status line, the
// banner's ten flashes, the blinking labels of failing sites and the dots.
#include "tests/support/test_main.h"
#include "tests/window/ui_fixture.h"
#include "ui/tone/tone.h"

using namespace ui_test;

namespace {

// The complete style sheets of a flashing label in its two phases. They are compared as whole
// strings, so even a changed space in the window's code fails the tests.
const char *const red_text = "color: #FF0000; text-decoration: none;";
const char *const blue_text = "color: #000099; text-decoration: none;";

// Other stands for a sheet that matches none of the three looks in full, such as one with the
// right text colour and the wrong border.
enum class Banner { Green, Pink, Red, Other };

// A look is recognised only when its text colour, ground and border are all there. The text part
// alone would not do: "color: #FF0000" is also found inside the red banner's "background-color:
// #FF0000", so it is the ground and the border that tell pink from red.
Banner banner_look(const QLabel *banner)
{
    const QString sheet = banner->styleSheet();
    auto has = [&](const char *part) { return sheet.contains(QLatin1String(part)); };
    if (has("color: #00AA00") && has("background-color: #CCCC99") && has("2px solid #999"))
        return Banner::Green;
    if (has("color: #FF0000") && has("background-color: #FFCCCC") && has("2px solid #FF9999"))
        return Banner::Pink;
    if (has("color: #FFFFFF") && has("background-color: #FF0000") && has("2px solid #AA0000"))
        return Banner::Red;
    return Banner::Other;
}

// Comparing names instead of enum values makes a failed QCOMPARE print the two looks as words.
const char *name(Banner look)
{
    switch (look) {
    case Banner::Green:
        return "green";
    case Banner::Pink:
        return "pink";
    case Banner::Red:
        return "red";
    default:
        return "other";
    }
}

// The colour the link itself carries in a label's rich text.
QString link_colour(const QLabel *label)
{
    const QString text = label->text();
    const int at = text.indexOf(QLatin1String("style=\"color:"));
    // The searched text is 13 characters long, so the colour starts at +13, and its 7 characters
    // are the # and six digits: style="color:#FF0000 yields #FF0000. Without a link colour the
    // result is a null string, which equals none of the expected colours.
    return at < 0 ? QString() : text.mid(at + 13, 7);
}

} // namespace

// The tests call update_status and the two flash slots directly, so that ticks come in a known
// number and order; only the_alert_timer_runs_the_flashes waits for the real timer.
class TestUiStatus : public QObject {
    Q_OBJECT

    std::unique_ptr<KorvaneGUI> gui;
    const QString a = refused("a");
    const QString b = refused("b");
    const QString c = refused("c");
    const QString d = refused("d");
    const QString off = refused("off");

private slots:
    void init()
    {
        // The order here fixes the row numbers used throughout: a is 0, b 1, c 2, d 3 and off 4.
        // The store is filled before the window opens, and off is the one site stored as disabled.
        seed_store({{a, true}, {b, true}, {c, true}, {d, true}, {off, false}});
        gui = open_quiet_window();
        // A failure in init makes Qt Test skip the test function, so no test goes on with a null
        // window.
        QVERIFY(gui);
    }
    // Runs after a failed test too, so a window with running timers does not live on into the next
    // one.
    void cleanup() { gui.reset(); }

    void banner_and_status_line_count_enabled_failures_data()
    {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("unavailable");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("status");

        const QString all = QStringLiteral("ALL SITES AVAILABLE");
        QTest::newRow("none failing") << QStringList{a, b, c, d} << QStringList{} << all
                                      << QStringLiteral("All sites available");
        QTest::newRow("only a disabled one failing")
            << QStringList{a, b, c, d} << QStringList{off} << all
            << QStringLiteral("All sites available");
        QTest::newRow("one failing")
            << QStringList{a, b, c} << QStringList{d} << QStringLiteral("1 SITE(S) UNAVAILABLE")
            << QStringLiteral("1 site(s) unavailable");
        // Four sites are reported failing but off is disabled, which leaves b, c and d: 3.
        QTest::newRow("three failing and a disabled one")
            << QStringList{a} << QStringList{b, off, c, d}
            << QStringLiteral("3 SITE(S) UNAVAILABLE") << QStringLiteral("3 site(s) unavailable");
        // A URL no longer listed (a late result of a sweep begun before a
        // removal) does not count.
        QTest::newRow("an unlisted url failing")
            << QStringList{} << QStringList{refused("unlisted")} << all
            << QStringLiteral("All sites available");
    }

    void banner_and_status_line_count_enabled_failures()
    {
        QFETCH(QStringList, available);
        QFETCH(QStringList, unavailable);
        QFETCH(QString, banner);
        QFETCH(QString, status);

        // Start from an alert in the middle of its flashes.
        gui->update_status({}, {a, b});
        // Three ticks leave the banner red with a count of 3. The pink look and the count of 0
        // expected further down can therefore only come from the new result, not from a state left
        // over.
        gui->toggle_alert_flash();
        gui->toggle_alert_flash();
        gui->toggle_alert_flash();
        // Both values differ from what is expected afterwards: the result must restart the
        // countdown from the interval, 2 minutes times 60 being 120 seconds, whatever was left of
        // the old one.
        gui->countdown_seconds = 5;
        gui->interval_minutes = 2;

        gui->update_status(available, unavailable);
        QCOMPARE(gui->available_sites, available);
        QCOMPARE(gui->unavailable_sites, unavailable);
        QCOMPARE(gui->status_display->text(), banner);
        QCOMPARE(gui->status_label->text(), status);
        QCOMPARE(gui->countdown_seconds, qint64(120));
        const bool alert = banner != QLatin1String("ALL SITES AVAILABLE");
        // An alert begins pink; the first red comes with the first tick of the timer.
        QCOMPARE(name(banner_look(gui->status_display)), alert ? "pink" : "green");
        QCOMPARE(gui->alert_flash_timer->isActive(), alert);
        if (alert) {
            QCOMPARE(gui->alert_flash_count, 0);
            QCOMPARE(gui->alert_flash_timer->interval(), 500);
        }
    }

    void banner_flashes_ten_times_ending_pink()
    {
        gui->update_status({a, b, c}, {d});
        QCOMPARE(name(banner_look(gui->status_display)), "pink");
        const QString text = gui->status_display->text();

        // The list flasher ticks in between, as it does in the window; the
        // banner alternates all the same.
        for (int tick = 0; tick < 10; ++tick) {
            // This inverts flash_state between two banner ticks. A banner that inverted the same
            // flag for its own look would then come out the same at every tick.
            gui->toggle_list_flash();
            const QString before = gui->status_display->styleSheet();
            gui->toggle_alert_flash();
            // Ticks 0, 2, 4, 6 and 8 turn the banner red, the others turn it pink again. Ten is
            // even, so the last change, tick 9, ends on the look it started with.
            QCOMPARE(name(banner_look(gui->status_display)), tick % 2 == 0 ? "red" : "pink");
            QVERIFY(gui->status_display->styleSheet() != before);
            QCOMPARE(gui->alert_flash_count, tick + 1);
            QVERIFY(gui->alert_flash_timer->isActive());
        }

        // The list's labels take their colour from flash_state, so the tick that stops the banner
        // must leave it alone, or their rhythm would slip.
        const bool phase = gui->flash_state;
        gui->toggle_alert_flash(); // the eleventh tick only stops the timer
        QVERIFY(!gui->alert_flash_timer->isActive());
        QCOMPARE(name(banner_look(gui->status_display)), "pink");
        QCOMPARE(gui->alert_flash_count, 10);
        QCOMPARE(gui->flash_state, phase);
        QCOMPARE(gui->status_display->text(), text);
    }

    void a_new_failing_result_starts_the_flashes_again()
    {
        gui->update_status({}, {a});
        for (int tick = 0; tick < 7; ++tick)
            gui->toggle_alert_flash();
        // The seventh tick has index 6, an even one, hence red. Three of the ten changes are still
        // to come when the next result arrives.
        QCOMPARE(name(banner_look(gui->status_display)), "red");

        gui->update_status({}, {a, b});
        QCOMPARE(gui->alert_flash_count, 0);
        QCOMPARE(name(banner_look(gui->status_display)), "pink");
        QVERIFY(gui->alert_flash_timer->isActive());
        // All ten changes follow again. Had the count gone on from 7, the timer would have stopped
        // after three more.
        for (int tick = 0; tick < 10; ++tick) {
            gui->toggle_alert_flash();
            QCOMPARE(name(banner_look(gui->status_display)), tick % 2 == 0 ? "red" : "pink");
        }
        QVERIFY(gui->alert_flash_timer->isActive());
        gui->toggle_alert_flash();
        QVERIFY(!gui->alert_flash_timer->isActive());
    }

    // The timer itself drives the ticks: after a failing result the banner
    // changes ten times and the timer stops.
    void the_alert_timer_runs_the_flashes()
    {
        gui->update_status({}, {a});
        // Ten changes and the stopping tick at 500 ms each take about 5.5 seconds, so 10 seconds
        // leave room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!gui->alert_flash_timer->isActive(), 10000);
        QCOMPARE(gui->alert_flash_count, 10);
        QCOMPARE(name(banner_look(gui->status_display)), "pink");
    }

    void with_the_tone_off_a_failure_still_flashes()
    {
        // The precondition of this test: the window from the fixture opens with the sound switched
        // off.
        QVERIFY(!gui->sound_enabled);
        gui->update_status({}, {a});
        QVERIFY(gui->alert_flash_timer->isActive());
        // The tone object may not exist at all, which counts as silent too.
        QVERIFY(!gui->tone || !gui->tone->is_playing());
        gui->toggle_list_flash();
        gui->toggle_list_flash();
        QVERIFY(!site_label(*gui, 0)->styleSheet().isEmpty());
    }

    void list_flasher_blinks_only_failing_enabled_rows()
    {
        // a and c fail, b answers, the disabled one fails too, d is unknown.
        gui->update_status({b}, {a, c, off});
        // Rows are listed by index. Row 4 is missing although off failed, because it is disabled.
        QCOMPARE(gui->site_rows->flashing_rows(), (QVector<int>{0, 2}));
        QLabel *label_a = site_label(*gui, 0);
        QLabel *label_c = site_label(*gui, 2);
        // Rows 1, 3 and 4: b answered, d was in neither list and off is disabled.
        const QList<QLabel *> untouched{site_label(*gui, 1), site_label(*gui, 3),
                                        site_label(*gui, 4)};

        for (int tick = 0; tick < 4; ++tick) {
            // The expected phase is worked out before the tick. A flasher that coloured the labels
            // first and inverted afterwards would show the opposite colour.
            const bool phase = !gui->flash_state;
            gui->toggle_list_flash();
            QCOMPARE(gui->flash_state, phase); // inverted before use
            const char *sheet = phase ? red_text : blue_text;
            const QString colour = phase ? QStringLiteral("#FF0000") : QStringLiteral("#000099");
            for (QLabel *label : {label_a, label_c}) {
                QCOMPARE(label->styleSheet(), QString::fromLatin1(sheet));
                // The colour is held twice, in the style sheet and in the link's own markup, and
                // the two have to change together.
                QCOMPARE(link_colour(label), colour);
                QVERIFY(label->text().contains(QLatin1String(">http://127.0.0.1:9/")));
            }
            for (QLabel *label : untouched) {
                // A row that does not flash keeps an empty style sheet, and its link stays blue
                // through its markup alone.
                QVERIFY(label->styleSheet().isEmpty());
                QCOMPARE(link_colour(label), QStringLiteral("#000099"));
            }
        }

        // Unchecked, a is left as it is; c goes on.
        const QString last_a = label_a->styleSheet();
        row_checkbox(*gui, 0)->click();
        QVERIFY(!gui->website_enabled.value(a));
        gui->toggle_list_flash();
        gui->toggle_list_flash();
        QCOMPARE(label_a->styleSheet(), last_a);
        QCOMPARE(label_c->styleSheet(),
                 QString::fromLatin1(gui->flash_state ? red_text : blue_text));

        // A rebuild gives fresh labels without a style sheet.
        gui->update_status({a, b, c, d}, {});
        // With no failure left the list of flashing rows is empty, so the next tick has no label
        // to colour.
        QVERIFY(gui->site_rows->flashing_rows().isEmpty());
        gui->toggle_list_flash();
        for (int row = 0; row < gui->website_list->count(); ++row)
            QVERIFY(site_label(*gui, row)->styleSheet().isEmpty());
    }

    // A sweep begun before an edit brings its result late: a site removed
    // meanwhile neither counts nor flashes, nor sounds the tone.
    void a_late_result_counts_only_sites_still_listed()
    {
        // The sound is switched on so that the silence checked below comes from the result and not
        // from the setting.
        gui->sound_enabled = true;
        // Row 1 is b. The rows after it move up by one, which is why the loop at the end goes by
        // the list's count and not by fixed numbers.
        QTest::mouseClick(remove_button(*gui, 1), Qt::LeftButton);
        QVERIFY(!gui->websites.contains(b));
        gui->update_status({a, c, d}, {b});
        QCOMPARE(gui->status_display->text(), QStringLiteral("ALL SITES AVAILABLE"));
        QCOMPARE(name(banner_look(gui->status_display)), "green");
        QCOMPARE(gui->status_label->text(), QStringLiteral("All sites available"));
        QVERIFY(!gui->alert_flash_timer->isActive());
        QVERIFY(!gui->tone || !gui->tone->is_playing());
        gui->toggle_list_flash();
        for (int row = 0; row < gui->website_list->count(); ++row)
            QVERIFY(site_label(*gui, row)->styleSheet().isEmpty());
    }

    // The flasher looks at the row's flag at every tick: a site unticked when
    // its failure came in flashes from the first tick after it is ticked again.
    void a_site_ticked_again_flashes_from_the_next_tick()
    {
        row_checkbox(*gui, 0)->click();
        QVERIFY(!gui->website_enabled.value(a));
        // The failure has to be remembered although a is unticked: no further result comes in
        // before the label is expected to flash.
        gui->update_status({b, c, d}, {a});
        gui->toggle_list_flash();
        QVERIFY(site_label(*gui, 0)->styleSheet().isEmpty());
        row_checkbox(*gui, 0)->click();
        QVERIFY(gui->website_enabled.value(a));
        // Two ticks show both phases, whichever one flash_state was in before.
        for (int tick = 0; tick < 2; ++tick) {
            gui->toggle_list_flash();
            QCOMPARE(site_label(*gui, 0)->styleSheet(),
                     QString::fromLatin1(gui->flash_state ? red_text : blue_text));
            QCOMPARE(link_colour(site_label(*gui, 0)),
                     gui->flash_state ? QStringLiteral("#FF0000") : QStringLiteral("#000099"));
        }
    }

    void list_flasher_skips_rows_without_their_labels()
    {
        gui->update_status({}, {a, b});
        // Deleting a child widget also takes it out of its parent, so the flasher finds the row
        // without it. Row 0 loses its link label and row 1 its dot; lacking either one is enough
        // for a row to be passed over.
        delete site_label(*gui, 0);
        delete status_dot(*gui, 1);
        gui->toggle_list_flash(); // neither row is touched, nothing breaks
        QVERIFY(site_label(*gui, 1)->styleSheet().isEmpty());
        // Passing over a row does not drop it: both are still listed as flashing.
        QCOMPARE(gui->site_rows->flashing_rows(), (QVector<int>{0, 1}));
    }

    void dots_show_each_state_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        // Result: a answers, b fails, c was not checked, d fails, off answers.
        QTest::newRow("enabled, available")
            << 0 << QStringLiteral("#00AA00") << QStringLiteral("2px solid #007700");
        QTest::newRow("enabled, unavailable")
            << 1 << QStringLiteral("#FF0000") << QStringLiteral("2px solid #AA0000");
        // A dot is green only for a site that the result lists as available, so c, which is in
        // neither list, is red. Its label does not flash for that, as d shows in
        // list_flasher_blinks_only_failing_enabled_rows.
        QTest::newRow("enabled, not in the result")
            << 2 << QStringLiteral("#FF0000") << QStringLiteral("2px solid #AA0000");
        QTest::newRow("enabled, unavailable too")
            << 3 << QStringLiteral("#FF0000") << QStringLiteral("2px solid #AA0000");
        // The disabled flag decides before the result does: off answered, yet its dot is yellow.
        QTest::newRow("disabled, available")
            << 4 << QStringLiteral("#FFFF00") << QStringLiteral("2px solid #AAAA00");
    }

    void dots_show_each_state()
    {
        QFETCH(int, row);
        QFETCH(QString, background);
        QFETCH(QString, border);
        // The worker and the stored flags are noted before the rows are rebuilt. Setting up a new
        // checkbox can look like a user's click, and these are what such a click would change.
        QPointer<KorvaneThread> worker = gui->monitor_thread;
        const QHash<QString, bool> flags = stored_flags();

        gui->update_status({a, off}, {b, d});
        QLabel *dot = status_dot(*gui, row);
        QVERIFY(dot);
        QCOMPARE(dot->size(), QSize(20, 20));
        QVERIFY2(dot->styleSheet().contains(QStringLiteral("background-color: ") + background),
                 qPrintable(dot->styleSheet()));
        QVERIFY(dot->styleSheet().contains(QStringLiteral("border: ") + border));
        // Half of the 20 pixel side, which makes the square label a full circle.
        QVERIFY(dot->styleSheet().contains(QLatin1String("border-radius: 10px")));
        QCOMPARE(row_checkbox(*gui, row)->isChecked(), row != 4);
        QCOMPARE(remove_button(*gui, row)->text(), QStringLiteral("\u2715 REMOVE"));

        // Building the rows switched, stored and restarted nothing.
        QVERIFY(worker_kept(*gui, worker));
        QCOMPARE(stored_flags(), flags);
    }

    void a_disabled_site_stays_yellow_whatever_the_result()
    {
        gui->update_status({}, {off});
        QVERIFY(status_dot(*gui, 4)->styleSheet().contains(QLatin1String("#FFFF00")));
        QCOMPARE(gui->status_display->text(), QStringLiteral("ALL SITES AVAILABLE"));
        // Row 4 is off; its failure must not put it among the flashing rows either.
        QVERIFY(!gui->site_rows->flashing_rows().contains(4));
    }
};

KORVANE_TEST_MAIN(TestUiStatus)
#include "test_ui_status.moc"
