// The control and settings rows: pausing, the tone switch, the countdown and
// applying the four settings.
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"

#include <QLineEdit>

#include <limits>

using namespace ui_test;
namespace view = korvane::testing::view;

namespace {

// The two ends of the 64-bit range serve as intervals and typed values, where an unguarded
// multiplication by 60 or one more tick would wrap round.
constexpr qint64 max64 = std::numeric_limits<qint64>::max();
constexpr qint64 min64 = std::numeric_limits<qint64>::min();

// Finds the text anywhere in the sheet, whatever rule it stands in. Spelling and spacing must
// match exactly, and a hit does not tell which state of the widget a colour belongs to.
bool has(const QWidget *widget, const char *part)
{
    return widget->styleSheet().contains(QLatin1String(part));
}

} // namespace

// Drives a fresh window in each case, through its buttons and fields or straight through its
// session. The cases call tick_countdown() themselves, so they pass minutes at once and know the
// exact second; one case runs the real timer instead. Outcomes are read from the widgets, from the
// session with its worker, and from the settings in the store, because these can differ after a
// refused apply.
class TestUiControls : public QObject {
    Q_OBJECT

    std::unique_ptr<KorvaneGUI> gui;

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so no
    // row sees settings left by another. If a check fails here the body is not run, which is why
    // the cases use gui without testing it.
    void init()
    {
        seed_store({{refused("a"), true}, {refused("b"), true}});
        gui = open_quiet_window();
        QVERIFY(gui);
    }
    // Runs after a failed case too, so the old window is gone before the next init() fills the
    // store again.
    void cleanup() { gui.reset(); }

    void pause_switches_looks_and_freezes_the_countdown()
    {
        const int worker = worker_number(*gui);
        // From 15:00 down to 01:40 before the pause.
        for (int tick = 0; tick < 800; ++tick)
            gui->session().tick_countdown();
        // 900 - 800 = 100 seconds. The value must lie below the full interval: at 15:00 a
        // countdown restarted by the pause would look the same as one that was held.
        QCOMPARE(view::countdown(*gui), view::countdown(100));
        QPushButton *pause = widget<QPushButton>(*gui, "pause_button");
        QLabel *dot = widget<QLabel>(*gui, "monitor_indicator");
        QLabel *status = widget<QLabel>(*gui, "status_label");
        QLabel *countdown = widget<QLabel>(*gui, "countdown_label");
        QPushButton *check_now = widget<QPushButton>(*gui, "check_now_button");

        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(view::paused(*gui));
        QVERIFY(gui->session().monitor_worker()->paused);
        QCOMPARE(pause->text(), QStringLiteral("\u25B6 RESUME MONITORING"));
        QVERIFY(has(pause, "background-color: #00AA00"));
        QVERIFY(has(pause, "background-color: #009900"));
        QVERIFY(has(pause, "min-width: 220px"));
        QVERIFY(has(dot, "background-color: #FFFF00"));
        QVERIFY(has(dot, "2px solid #AAAA00"));
        QCOMPARE(status->text(), QStringLiteral("Monitoring paused"));

        // These ticks must be ignored; a countdown still running would now be at 97, or 01:37.
        for (int tick = 0; tick < 3; ++tick)
            gui->session().tick_countdown();
        QCOMPARE(view::countdown(*gui), view::countdown(100));
        QCOMPARE(countdown->text(), QStringLiteral("Next check: 01:40"));

        // While paused the check-now button does nothing at all: no sweep
        // starts, so no result comes in (a sweep of these ends at once).
        QTest::mouseClick(check_now, Qt::LeftButton);
        // The button stays enabled, so it is the handling of the click that holds back the sweep,
        // not a disabled button swallowing it.
        QVERIFY(check_now->isEnabled());
        QCOMPARE(status->text(), QStringLiteral("Monitoring paused"));
        // Results arrive through the event loop, so the text is compared once more after the loop
        // has had time to bring in an unwanted one.
        QTest::qWait(200);
        QCOMPARE(status->text(), QStringLiteral("Monitoring paused"));

        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(!view::paused(*gui));
        QVERIFY(!gui->session().monitor_worker()->paused);
        QCOMPARE(pause->text(), QStringLiteral("\u23F8 PAUSE MONITORING"));
        QVERIFY(has(pause, "background-color: #0066CC"));
        QVERIFY(has(pause, "background-color: #0055AA"));
        QVERIFY(has(dot, "background-color: #00AA00"));
        QVERIFY(has(dot, "2px solid #007700"));
        QCOMPARE(status->text(), QStringLiteral("Monitoring active"));
        // One tick from the held 100 gives 99; a resume that restarted the interval would show
        // 14:59 here.
        gui->session().tick_countdown();
        QCOMPARE(countdown->text(), QStringLiteral("Next check: 01:39"));

        // Neither switch restarted the worker.
        QVERIFY(worker_kept(*gui, worker));
    }

    // A result handed in during the pause is still shown. With both lists empty no site is
    // failing, which gives the same text as a sweep in which all answered.
    void a_result_replaces_the_paused_text()
    {
        click(*gui, "pause_button");
        deliver_result(*gui, {}, {});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("All sites available"));
    }

    // Minutes are rounded down, below zero as well, and the rest is 0 to 59 seconds. For -61 that
    // is minute -2 and 59 seconds, since -2 * 60 + 59 = -61. Minutes fill at least two places and
    // are not folded into hours, so 7200 gives 120:00.
    void countdown_text_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("900") << qint64(900) << QStringLiteral("Next check: 15:00");
        QTest::newRow("899") << qint64(899) << QStringLiteral("Next check: 14:59");
        QTest::newRow("60") << qint64(60) << QStringLiteral("Next check: 01:00");
        QTest::newRow("59") << qint64(59) << QStringLiteral("Next check: 00:59");
        QTest::newRow("0") << qint64(0) << QStringLiteral("Next check: 00:00");
        QTest::newRow("-1") << qint64(-1) << QStringLiteral("Next check: -1:59");
        QTest::newRow("-59") << qint64(-59) << QStringLiteral("Next check: -1:01");
        QTest::newRow("-60") << qint64(-60) << QStringLiteral("Next check: -1:00");
        QTest::newRow("-61") << qint64(-61) << QStringLiteral("Next check: -2:59");
        QTest::newRow("7200") << qint64(7200) << QStringLiteral("Next check: 120:00");
        // -153722867280912931 * 60 + 52 is the smallest qint64. The product alone lies below the
        // range, and the value has no positive counterpart, so neither multiplying back nor
        // negating works in 64 bits.
        QTest::newRow("most negative")
            << min64 << QStringLiteral("Next check: -153722867280912931:52");
    }

    void countdown_text()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        show_countdown(*gui, seconds);
        QCOMPARE(widget<QLabel>(*gui, "countdown_label")->text(), text);
    }

    // A tick takes off one second, and a countdown that would reach zero or less starts again at
    // the full interval. A positive interval therefore goes from 00:01 straight to its start,
    // while an interval of zero or less is back at its start after each tick.
    void countdown_ticks_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("start"); // -1: as a result leaves it
        QTest::addColumn<int>("ticks");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("15, a second after a result")
            << qint64(15) << qint64(-1) << 1 << qint64(899) << QStringLiteral("Next check: 14:59");
        QTest::newRow("15, after 00:01 comes 15:00")
            << qint64(15) << qint64(1) << 1 << qint64(900) << QStringLiteral("Next check: 15:00");
        QTest::newRow("120, a second after a result")
            << qint64(120) << qint64(-1) << 1 << qint64(7199)
            << QStringLiteral("Next check: 119:59");
        QTest::newRow("120, run out") << qint64(120) << qint64(1) << 1 << qint64(7200)
                                      << QStringLiteral("Next check: 120:00");
        QTest::newRow("0, every tick")
            << qint64(0) << qint64(-1) << 3 << qint64(0) << QStringLiteral("Next check: 00:00");
        // -1 minute is -60 seconds. A tick would make it -61, so it starts again at -60; the
        // second tick shows that it does not drift.
        QTest::newRow("-1, starts again at once")
            << qint64(-1) << qint64(-1) << 2 << qint64(-60) << QStringLiteral("Next check: -1:00");
        // The seconds stop at max64 where minutes * 60 does not fit. One tick leaves max64 - 1,
        // which is 153722867280912930 * 60 + 6.
        QTest::newRow("largest interval") << max64 << qint64(-1) << 1 << max64 - 1
                                          << QStringLiteral("Next check: 153722867280912930:06");
        // Held at the lower limit in the same way; a tick must not carry it past that limit into
        // positive numbers.
        QTest::newRow("most negative interval")
            << min64 << qint64(-1) << 2 << min64
            << QStringLiteral("Next check: -153722867280912931:52");
    }

    void countdown_ticks()
    {
        QFETCH(qint64, interval);
        // With interval 15 and start 1 the loop below makes 899 ticks, from 900 down to 1; one
        // more would already restart the countdown. A start of -1 skips the loop.
        QFETCH(qint64, start);
        QFETCH(int, ticks);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);

        store::Settings settings = gui->session().settings();
        settings.interval_minutes = interval;
        QVERIFY(gui->session().apply_settings(settings));
        // The result sets the countdown to the full new interval, the point from which the ticks
        // are counted.
        deliver_result(*gui, {}, {});
        // From a result down to `start`.
        if (start > 0)
            for (qint64 left = store::interval_seconds(interval); left > start; --left)
                gui->session().tick_countdown();
        for (int tick = 0; tick < ticks; ++tick)
            gui->session().tick_countdown();
        QCOMPARE(view::countdown(*gui), view::countdown(seconds));
        QCOMPARE(widget<QLabel>(*gui, "countdown_label")->text(), text);
    }

    void the_countdown_timer_ticks_every_second()
    {
        // start() without an argument keeps the interval the timer already has, so the next line
        // checks the program's own setting.
        gui->session().countdown_timer()->start();
        QCOMPARE(gui->session().countdown_timer()->interval(), 1000);
        deliver_result(*gui, {}, {});
        // The text stands for about a second before 14:58 follows, which is long enough for this
        // macro's polling to catch it.
        QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(*gui, "countdown_label")->text(),
                                  QStringLiteral("Next check: 14:59"), 3000);
    }

    // Fields are read in the order of the columns up to the first that is not a whole number
    // within 64 bits. Those before it have taken effect by then; the refused one and those after
    // it keep their old values. `next` is used by the valid rows and is a filler in the others.
    void apply_settings_data()
    {
        QTest::addColumn<QStringList>("texts"); // duration, frequency, interval, timeout
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<qint64>>("values"); // in effect afterwards
        QTest::addColumn<qint64>("next");          // shown at the tick after the restart

        const QList<qint64> built_in{10, 1000, 15, 10};
        // Blanks around a number and a leading plus are accepted. Two minutes are 120 seconds, so
        // the next tick shows 119.
        QTest::newRow("blanks and a plus sign")
            << QStringList{QStringLiteral("  +5 "), QStringLiteral("440"), QStringLiteral("2"),
                           QStringLiteral("\t3\n")}
            << true << QList<qint64>{5, 440, 2, 3} << qint64(119);
        QTest::newRow("zeros") << QStringList{"0", "0", "0", "0"} << true
                               << QList<qint64>{0, 0, 0, 0} << qint64(0);
        QTest::newRow("minus one") << QStringList{"-1", "-1", "-1", "-1"} << true
                                   << QList<qint64>{-1, -1, -1, -1} << qint64(-60);
        const QString max = QString::number(max64);
        QTest::newRow("largest") << QStringList{max, max, max, max} << true
                                 << QList<qint64>{max64, max64, max64, max64} << max64 - 1;
        const QString min = QString::number(min64);
        QTest::newRow("most negative") << QStringList{min, min, min, min} << true
                                       << QList<qint64>{min64, min64, min64, min64} << min64;

        // The 7 is taken and 12a refused; 30 and 5 are valid but no longer read, so 15 and 10
        // stay.
        QTest::newRow("letters in the frequency after a new duration")
            << QStringList{"7", "12a", "30", "5"} << false << QList<qint64>{7, 1000, 15, 10}
            << qint64(0);
        QTest::newRow("a fraction") << QStringList{"7", "880", "2.5", "5"} << false
                                    << QList<qint64>{7, 880, 15, 10} << qint64(0);
        QTest::newRow("empty") << QStringList{"7", "880", "30", ""} << false
                               << QList<qint64>{7, 880, 30, 10} << qint64(0);
        // One more than max64. It must be refused, not cut to the limit, and as the first field it
        // leaves all four values unchanged.
        QTest::newRow("beyond 64 bits") << QStringList{"9223372036854775808", "880", "30", "5"}
                                        << false << built_in << qint64(0);
        QTest::newRow("below 64 bits") << QStringList{"7", "-9223372036854775809", "30", "5"}
                                       << false << QList<qint64>{7, 1000, 15, 10} << qint64(0);
        QTest::newRow("sign alone")
            << QStringList{"+", "880", "30", "5"} << false << built_in << qint64(0);
        QTest::newRow("blank inside")
            << QStringList{"1 0", "880", "30", "5"} << false << built_in << qint64(0);
        // U+0663 is a decimal digit in Unicode, so a parser relying on QChar::isDigit() would let
        // it through.
        QTest::newRow("digits of another script")
            << QStringList{QStringLiteral("\u0663"), "880", "30", "5"} << false << built_in
            << qint64(0);
    }

    void apply_settings()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, valid);
        QFETCH(QList<qint64>, values);
        QFETCH(qint64, next);

        const int worker = worker_number(*gui);
        // Same order as the columns, so one index means the same setting in texts, inputs and
        // values.
        const QList<QLineEdit *> inputs{widget<QLineEdit>(*gui, "beep_duration_input"),
                                        widget<QLineEdit>(*gui, "beep_frequency_input"),
                                        widget<QLineEdit>(*gui, "interval_input"),
                                        widget<QLineEdit>(*gui, "timeout_input")};
        for (int i = 0; i < 4; ++i)
            inputs.at(i)->setText(texts.at(i));

        click(*gui, "apply_button");

        for (int i = 0; i < 4; ++i)
            QCOMPARE(inputs.at(i)->text(), texts.at(i)); // kept as typed
        // Reads the store anew at each call, since it is compared both before and after the tone
        // switches.
        auto stored_values = [] {
            const store::Settings stored = stored_settings();
            return QList<qint64>{stored.beep_duration, stored.beep_frequency,
                                 stored.interval_minutes, stored.timeout_seconds};
        };

        // A refusal leaves the store and the worker alone, even where earlier fields have already
        // taken effect in the session.
        if (!valid) {
            QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Invalid settings values"));
            // The extra parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            QCOMPARE(stored_values(), (QList<qint64>{10, 1000, 15, 10}));
            QVERIFY(worker_kept(*gui, worker));
        } else {
            QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Settings applied"));
            QCOMPARE(stored_values(), values);
            // Interval and timeout reach the checks through a new worker, so its own fields are
            // compared as well as the store.
            QVERIFY(worker_replaced(*gui, worker));
            QCOMPARE(gui->session().monitor_worker()->interval_minutes, values.at(2));
            QCOMPARE(gui->session().monitor_worker()->timeout_seconds, values.at(3));
            // The restart set the countdown to the new interval.
            gui->session().tick_countdown();
            QCOMPARE(view::countdown(*gui), view::countdown(next));
        }

        // What took effect, all four or those read before a refused one, is
        // what the next save (the tone switched on and off again) stores.
        QTest::mouseClick(widget<QPushButton>(*gui, "sound_button"), Qt::LeftButton);
        QTest::mouseClick(widget<QPushButton>(*gui, "sound_button"), Qt::LeftButton);
        QVERIFY(!view::sound_on(*gui));
        QCOMPARE(stored_values(), values);
    }

    // Here the session and the store part for a while: 7 is in effect but 10 is stored, until the
    // tone switch writes the settings as a whole, the unchanged 1000 among them.
    void a_refused_apply_is_stored_by_the_next_save()
    {
        widget<QLineEdit>(*gui, "beep_duration_input")->setText(QStringLiteral("7"));
        widget<QLineEdit>(*gui, "beep_frequency_input")->setText(QStringLiteral("loud"));
        click(*gui, "apply_button");
        QCOMPARE(stored_settings().beep_duration, qint64(10));

        click(*gui, "sound_button");
        QCOMPARE(stored_settings().beep_duration, qint64(7));
        QCOMPARE(stored_settings().beep_frequency, qint64(1000));
    }

    void sound_button_switches_and_stores_data()
    {
        QTest::addColumn<bool>("stored_on");
        QTest::newRow("from on") << true;
        QTest::newRow("from off") << false;
    }

    void sound_button_switches_and_stores()
    {
        QFETCH(bool, stored_on);
        // The window from init() was opened on other settings. It is closed before the store is
        // filled for this row and a second window opened on it.
        gui.reset();
        store::Settings settings = quiet_settings();
        settings.sound_enabled = stored_on;
        settings.beep_duration = 0; // the first result's alert stays silent
        seed_store({{refused("a"), true}}, settings);
        gui = open_quiet_window();
        QVERIFY(gui);
        const int worker = worker_number(*gui);

        // From on, the clicks give off then on; from off, on then off. Either way both looks are
        // checked and the last click returns to the stored state.
        for (bool on : {!stored_on, stored_on}) {
            QTest::mouseClick(widget<QPushButton>(*gui, "sound_button"), Qt::LeftButton);
            QCOMPARE(view::sound_on(*gui), on);
            // The click itself saves; Apply is not needed.
            QCOMPARE(stored_settings().sound_enabled, on);
            const QString sheet = widget<QPushButton>(*gui, "sound_button")->styleSheet();
            if (on) {
                QCOMPARE(widget<QPushButton>(*gui, "sound_button")->text(),
                         QStringLiteral("\U0001F50A SOUND ON"));
                QVERIFY(sheet.contains(QLatin1String("background-color: #9933CC")));
                QVERIFY(sheet.contains(QLatin1String("background-color: #8822BB")));
            } else {
                QCOMPARE(widget<QPushButton>(*gui, "sound_button")->text(),
                         QStringLiteral("\U0001F507 SOUND OFF"));
                QVERIFY(sheet.contains(QLatin1String("background-color: #666666")));
                QVERIFY(sheet.contains(QLatin1String("background-color: #555555")));
            }
            // Setting a style sheet replaces the old one whole, so the shared parts must be in
            // both. The part is passed as the message because the four checks share one line.
            for (const char *part :
                 {"color: white", "padding: 10px 15px", "border-radius: 5px", "min-width: 120px"})
                QVERIFY2(sheet.contains(QLatin1String(part)), part);
        }
        QVERIFY(worker_kept(*gui, worker)); // the tone switch restarts nothing
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included in that same file, after
// the class.
KORVANE_TEST_MAIN(TestUiControls)
#include "test_ui_controls.moc"
