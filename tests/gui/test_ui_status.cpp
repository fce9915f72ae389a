// What a check result does to the window: the banner and the status line, the
// banner's ten flashes, the blinking labels of failing sites and the dots.
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"
#include "tone/tone.h"

#include <QScopeGuard>

using namespace ui_test;
namespace view = korvane::testing::view;

namespace {

enum class Banner { Green, Pink, Red, Other };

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

// The listed URLs whose label blinks after one tick of the list flasher.
QStringList blinking_after_a_tick(KorvaneGUI &gui)
{
    view::banner(gui).tick_list_flash();
    QStringList found;
    const QStringList listed = view::urls(gui);
    for (int row = 0; row < listed.size(); ++row) {
        if (view::blink(site_label(gui, row)) != QLatin1String("none"))
            found.append(listed.at(row));
    }
    return found;
}

// The banner's looks at each tick of its flasher until the timer stops,
// the stopping tick included.
QStringList banner_ticks(KorvaneGUI &gui)
{
    QStringList looks;
    for (int tick = 0; tick < 20 && view::banner(gui).alert_flasher().isActive(); ++tick) {
        view::banner(gui).tick_alert_flash();
        looks.append(QString::fromLatin1(name(banner_look(widget<QLabel>(gui, "status_display")))));
    }
    return looks;
}

// A fresh alert: ten changes from red, ending pink, then a tick that only
// stops the timer.
QStringList ten_flashes()
{
    QStringList looks;
    for (int tick = 0; tick < 10; ++tick)
        looks.append(tick % 2 == 0 ? QStringLiteral("red") : QStringLiteral("pink"));
    looks.append(QStringLiteral("pink"));
    return looks;
}

} // namespace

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
        seed_store({{a, true}, {b, true}, {c, true}, {d, true}, {off, false}});
        gui = open_quiet_window();
        QVERIFY(gui);
    }
    void cleanup() { gui.reset(); }

    void banner_and_status_line_count_enabled_failures_data()
    {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("unavailable");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("green"); // the rows with a green dot
        QTest::addColumn<QStringList>("blinking");

        const QString all = QStringLiteral("ALL SITES AVAILABLE");
        QTest::newRow("none failing")
            << QStringList{a, b, c, d} << QStringList{} << all
            << QStringLiteral("All sites available") << QStringList{a, b, c, d} << QStringList{};
        QTest::newRow("only a disabled one failing")
            << QStringList{a, b, c, d} << QStringList{off} << all
            << QStringLiteral("All sites available") << QStringList{a, b, c, d} << QStringList{};
        QTest::newRow("one failing")
            << QStringList{a, b, c} << QStringList{d} << QStringLiteral("1 SITE(S) UNAVAILABLE")
            << QStringLiteral("1 site(s) unavailable") << QStringList{a, b, c} << QStringList{d};
        QTest::newRow("three failing and a disabled one")
            << QStringList{a} << QStringList{b, off, c, d}
            << QStringLiteral("3 SITE(S) UNAVAILABLE") << QStringLiteral("3 site(s) unavailable")
            << QStringList{a} << QStringList{b, c, d};
        // A URL no longer listed (a late result of a sweep begun before a
        // removal) does not count.
        QTest::newRow("an unlisted url failing")
            << QStringList{} << QStringList{refused("unlisted")} << all
            << QStringLiteral("All sites available") << QStringList{} << QStringList{};
    }

    void banner_and_status_line_count_enabled_failures()
    {
        QFETCH(QStringList, available);
        QFETCH(QStringList, unavailable);
        QFETCH(QString, banner);
        QFETCH(QString, status);
        QFETCH(QStringList, green);
        QFETCH(QStringList, blinking);

        // Start from an alert in the middle of its flashes.
        deliver_result(*gui, {}, {a, b});
        view::banner(*gui).tick_alert_flash();
        view::banner(*gui).tick_alert_flash();
        view::banner(*gui).tick_alert_flash();
        // Off the interval's values, so that only the result can set it back.
        for (int tick = 0; tick < 5; ++tick)
            gui->session().tick_countdown();
        korvane::store::Settings settings = gui->session().settings();
        settings.interval_minutes = 2;
        QVERIFY(gui->session().apply_settings(settings));

        deliver_result(*gui, available, unavailable);
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(), banner);
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), status);
        QCOMPARE(view::urls_with(*gui, view::Dot::green), green);
        QCOMPARE(view::urls_with(*gui, view::Dot::yellow), QStringList{off});
        QCOMPARE(blinking_after_a_tick(*gui), blinking);
        // The result set the countdown to the interval: the next tick shows 01:59.
        gui->session().tick_countdown();
        QCOMPARE(view::countdown(*gui), view::countdown(119));
        const bool alert = banner != QLatin1String("ALL SITES AVAILABLE");
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))),
                 alert ? "pink" : "green");
        QCOMPARE(view::banner(*gui).alert_flasher().isActive(), alert);
        if (alert) {
            QCOMPARE(view::banner(*gui).alert_flasher().interval(), 500);
            // The flashes start again from the first.
            QCOMPARE(banner_ticks(*gui), ten_flashes());
        }
    }

    void banner_flashes_ten_times_ending_pink()
    {
        deliver_result(*gui, {a, b, c}, {d});
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "pink");
        const QString text = widget<QLabel>(*gui, "status_display")->text();

        // The list flasher ticks in between, as it does in the window; the
        // banner alternates all the same.
        for (int tick = 0; tick < 10; ++tick) {
            view::banner(*gui).tick_list_flash();
            const QString before = widget<QLabel>(*gui, "status_display")->styleSheet();
            view::banner(*gui).tick_alert_flash();
            QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))),
                     tick % 2 == 0 ? "red" : "pink");
            QVERIFY(widget<QLabel>(*gui, "status_display")->styleSheet() != before);
            QVERIFY(view::banner(*gui).alert_flasher().isActive());
        }

        // The failing row shows the list flasher's phase.
        const QString phase = view::blink(site_label(*gui, 3));
        view::banner(*gui).tick_alert_flash(); // the eleventh tick only stops the timer
        QVERIFY(!view::banner(*gui).alert_flasher().isActive());
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "pink");
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(), text);
        // A tick late after the stop flashes no more.
        view::banner(*gui).tick_alert_flash();
        QVERIFY(!view::banner(*gui).alert_flasher().isActive());
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "pink");
        // The banner's ticks left the list's phase alone.
        view::banner(*gui).tick_list_flash();
        QCOMPARE(view::blink(site_label(*gui, 3)), view::other_blink(phase));
    }

    void a_new_failing_result_starts_the_flashes_again()
    {
        deliver_result(*gui, {}, {a});
        for (int tick = 0; tick < 7; ++tick)
            view::banner(*gui).tick_alert_flash();
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "red");

        deliver_result(*gui, {}, {a, b});
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "pink");
        QVERIFY(view::banner(*gui).alert_flasher().isActive());
        // Counted from the first again: red at the next tick, ten changes.
        for (int tick = 0; tick < 10; ++tick) {
            view::banner(*gui).tick_alert_flash();
            QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))),
                     tick % 2 == 0 ? "red" : "pink");
        }
        QVERIFY(view::banner(*gui).alert_flasher().isActive());
        view::banner(*gui).tick_alert_flash();
        QVERIFY(!view::banner(*gui).alert_flasher().isActive());
    }

    // The timer itself drives the ticks: after a failing result the banner
    // changes ten times and the timer stops.
    void the_alert_timer_runs_the_flashes()
    {
        QStringList seen;
        // Connected after the window's own handler, so it sees each tick's look.
        const QMetaObject::Connection watch =
            connect(&view::banner(*gui).alert_flasher(), &QTimer::timeout, this, [&] {
                seen.append(
                    QString::fromLatin1(name(banner_look(widget<QLabel>(*gui, "status_display")))));
            });
        auto unwatch = qScopeGuard([&] { disconnect(watch); });
        deliver_result(*gui, {}, {a});
        QTRY_VERIFY_WITH_TIMEOUT(!view::banner(*gui).alert_flasher().isActive(), 10000);
        QCOMPARE(seen, ten_flashes());
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "pink");
    }

    void with_the_tone_off_a_failure_still_flashes()
    {
        QVERIFY(!view::sound_on(*gui));
        QVERIFY(!stored_settings().sound_enabled);
        deliver_result(*gui, {}, {a});
        QVERIFY(view::banner(*gui).alert_flasher().isActive());
        QVERIFY(!view::banner(*gui).tone().is_playing());
        view::banner(*gui).tick_list_flash();
        view::banner(*gui).tick_list_flash();
        QVERIFY(!site_label(*gui, 0)->styleSheet().isEmpty());
    }

    void list_flasher_blinks_only_failing_enabled_rows()
    {
        // A window whose list flasher has not ticked yet: its first tick is red.
        gui.reset();
        gui = std::make_unique<KorvaneGUI>();
        view::banner(*gui).list_flasher().stop();
        QVERIFY(wait_first_result(*gui));
        gui->session().countdown_timer()->stop();

        // a and c fail, b answers, the disabled one fails too, d is unknown.
        // Only a and c blink, tick after tick.
        deliver_result(*gui, {b}, {a, c, off});
        QLabel *label_a = site_label(*gui, 0);
        QLabel *label_c = site_label(*gui, 2);
        const QList<QLabel *> untouched{site_label(*gui, 1), site_label(*gui, 3),
                                        site_label(*gui, 4)};

        bool phase = false;
        for (int tick = 0; tick < 4; ++tick) {
            phase = !phase; // red at the first tick, then alternating
            view::banner(*gui).tick_list_flash();
            const char *sheet = phase ? view::red_text : view::blue_text;
            const QString colour = phase ? QStringLiteral("#FF0000") : QStringLiteral("#000099");
            for (QLabel *label : {label_a, label_c}) {
                QCOMPARE(label->styleSheet(), QString::fromLatin1(sheet));
                QCOMPARE(view::link_colour(label), colour);
                QVERIFY(label->text().contains(QLatin1String(">http://127.0.0.1:9/")));
            }
            for (QLabel *label : untouched) {
                QVERIFY(label->styleSheet().isEmpty());
                QCOMPARE(view::link_colour(label), QStringLiteral("#000099"));
            }
        }

        // Unchecked, a is left as it is; c goes on.
        const QString last_a = label_a->styleSheet();
        row_checkbox(*gui, 0)->click();
        QVERIFY(!view::ticked(*gui, a));
        QVERIFY(!stored_flags().value(a));
        view::banner(*gui).tick_list_flash();
        view::banner(*gui).tick_list_flash();
        QCOMPARE(label_a->styleSheet(), last_a);
        QCOMPARE(label_c->styleSheet(),
                 QString::fromLatin1(phase ? view::red_text : view::blue_text));

        // A rebuild gives fresh labels without a style sheet.
        deliver_result(*gui, {a, b, c, d}, {});
        for (int row = 0; row < list_rows(*gui); ++row)
            QCOMPARE(view::blink(site_label(*gui, row)), QStringLiteral("none"));
        // And none of them blinks at the next tick.
        QCOMPARE(blinking_after_a_tick(*gui), QStringList{});
    }

    // A sweep begun before an edit brings its result late: a site removed
    // meanwhile neither counts nor flashes, nor sounds the tone.
    void a_late_result_counts_only_sites_still_listed()
    {
        QTest::mouseClick(widget<QPushButton>(*gui, "sound_button"), Qt::LeftButton);
        QVERIFY(view::sound_on(*gui));
        QTest::mouseClick(remove_button(*gui, 1), Qt::LeftButton);
        QCOMPARE(view::urls(*gui), (QStringList{a, c, d, off}));
        QCOMPARE(stored_urls(), (QStringList{a, c, d, off}));
        deliver_result(*gui, {a, c, d}, {b});
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
                 QStringLiteral("ALL SITES AVAILABLE"));
        QCOMPARE(name(banner_look(widget<QLabel>(*gui, "status_display"))), "green");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("All sites available"));
        QVERIFY(!view::banner(*gui).alert_flasher().isActive());
        QVERIFY(!view::banner(*gui).tone().is_playing());
        view::banner(*gui).tick_list_flash();
        for (int row = 0; row < list_rows(*gui); ++row)
            QVERIFY(site_label(*gui, row)->styleSheet().isEmpty());
    }

    // The flasher looks at the row's flag at every tick: a site unticked when
    // its failure came in flashes from the first tick after it is ticked again.
    void a_site_ticked_again_flashes_from_the_next_tick()
    {
        row_checkbox(*gui, 0)->click();
        QVERIFY(!view::ticked(*gui, a));
        QVERIFY(!stored_flags().value(a));
        // b fails too and stays ticked: it shows the flasher's phase.
        deliver_result(*gui, {c, d}, {a, b});
        view::banner(*gui).tick_list_flash();
        QCOMPARE(view::blink(site_label(*gui, 0)), QStringLiteral("none"));
        row_checkbox(*gui, 0)->click();
        QVERIFY(view::ticked(*gui, a));
        QVERIFY(stored_flags().value(a));
        QString previous = view::blink(site_label(*gui, 1));
        for (int tick = 0; tick < 2; ++tick) {
            view::banner(*gui).tick_list_flash();
            QCOMPARE(view::blink(site_label(*gui, 1)), view::other_blink(previous));
            QCOMPARE(view::blink(site_label(*gui, 0)), view::other_blink(previous));
            previous = view::other_blink(previous);
        }
    }

    void list_flasher_skips_rows_without_their_labels()
    {
        deliver_result(*gui, {}, {a, b});
        delete site_label(*gui, 0);
        delete status_dot(*gui, 1);
        view::banner(*gui).tick_list_flash(); // neither row is touched, nothing breaks
        QVERIFY(site_label(*gui, 1)->styleSheet().isEmpty());
        QCOMPARE(rows_of(*gui).flashing_rows(), (QVector<int>{0, 1}));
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
        QTest::newRow("enabled, not in the result")
            << 2 << QStringLiteral("#FF0000") << QStringLiteral("2px solid #AA0000");
        QTest::newRow("enabled, unavailable too")
            << 3 << QStringLiteral("#FF0000") << QStringLiteral("2px solid #AA0000");
        QTest::newRow("disabled, available")
            << 4 << QStringLiteral("#FFFF00") << QStringLiteral("2px solid #AAAA00");
    }

    void dots_show_each_state()
    {
        QFETCH(int, row);
        QFETCH(QString, background);
        QFETCH(QString, border);
        const int worker = worker_number(*gui);
        const QHash<QString, bool> flags = stored_flags();

        deliver_result(*gui, {a, off}, {b, d});
        QLabel *dot = status_dot(*gui, row);
        QVERIFY(dot);
        QCOMPARE(dot->size(), QSize(20, 20));
        QVERIFY2(dot->styleSheet().contains(QStringLiteral("background-color: ") + background),
                 qPrintable(dot->styleSheet()));
        QVERIFY(dot->styleSheet().contains(QStringLiteral("border: ") + border));
        QVERIFY(dot->styleSheet().contains(QLatin1String("border-radius: 10px")));
        QCOMPARE(row_checkbox(*gui, row)->isChecked(), row != 4);
        QCOMPARE(remove_button(*gui, row)->text(), QStringLiteral("\u2715 REMOVE"));

        // Building the rows switched, stored and restarted nothing.
        QVERIFY(worker_kept(*gui, worker));
        QCOMPARE(stored_flags(), flags);
    }

    void a_disabled_site_stays_yellow_whatever_the_result()
    {
        deliver_result(*gui, {}, {off});
        QVERIFY(status_dot(*gui, 4)->styleSheet().contains(QLatin1String("#FFFF00")));
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
                 QStringLiteral("ALL SITES AVAILABLE"));
        QCOMPARE(blinking_after_a_tick(*gui), QStringList{});
    }
};

KORVANE_TEST_MAIN(TestUiStatus)
#include "test_ui_status.moc"
