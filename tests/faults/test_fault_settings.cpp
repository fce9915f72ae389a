// The four numeric settings at 0, -1 and the 64-bit limits, entered through
// the settings row and found in a store written by hand: nothing overflows,
// the countdown reads what its rule says, the worker's wait stays sane, and
// no thread keeps a core busy, failing sites and the tone included.

#include "gui/main_window.h"
#include "monitor/korvane_thread.h"
#include "tests/faults/fault_support.h"
#include "tests/support/deliver_result.h"
#include "tests/support/store_probe.h"
#include "tests/support/test_main.h"
#include "tests/support/window_view.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <limits>
#include <memory>

using korvane::testing::click;
using korvane::testing::Probe;
using korvane::testing::widget;

namespace {

constexpr qint64 lowest = std::numeric_limits<qint64>::min();
constexpr qint64 highest = std::numeric_limits<qint64>::max();
const std::array<const char *, 4> field_names{"beep_duration", "beep_frequency", "interval_minutes",
                                              "timeout_seconds"};
const std::array<qint64, 4> builtin{10, 1000, 15, 10};

// The countdown's first two ticks after a restart, by its rule: one second
// less, or the interval × 60 again once that is 0 or less; the product
// saturates at the 64-bit limits. Worked out by hand.
QStringList countdown_ticks(qint64 interval)
{
    if (interval == 15)
        return {"Next check: 14:59", "Next check: 14:58"};
    if (interval == 0)
        return {"Next check: 00:00", "Next check: 00:00"};
    if (interval == -1)
        return {"Next check: -1:00", "Next check: -1:00"};
    if (interval == lowest) // -9223372036854775808 = -153722867280912931 × 60 + 52
        return {"Next check: -153722867280912931:52", "Next check: -153722867280912931:52"};
    if (interval == highest) // 9223372036854775807 - 1 = 153722867280912930 × 60 + 6
        return {"Next check: 153722867280912930:06", "Next check: 153722867280912930:05"};
    return {};
}

qint64 expected_slices(qint64 interval)
{
    if (interval <= 0)
        return 1;
    if (interval == highest)
        return highest;
    return interval * 600;
}

// The four numbers as the settings inputs show them.
QStringList texts_of(const std::array<qint64, 4> &values)
{
    QStringList texts;
    for (const qint64 value : values)
        texts.append(QString::number(value));
    return texts;
}

} // namespace

class TestFaultSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        korvane::testing::use_home(home->path());
    }

    void extreme_setting_data()
    {
        QTest::addColumn<bool>("by_hand");
        QTest::addColumn<int>("field");
        QTest::addColumn<qint64>("value");
        const std::array<std::pair<const char *, qint64>, 4> values{
            {{"0", 0}, {"-1", -1}, {"INT64_MIN", lowest}, {"INT64_MAX", highest}}};
        for (const bool by_hand : {false, true}) {
            for (int field = 0; field < 4; ++field) {
                for (const auto &[name, value] : values) {
                    const QByteArray tag = QByteArray(by_hand ? "store: " : "apply: ") +
                                           field_names[field] + " = " + name;
                    QTest::newRow(tag.constData()) << by_hand << field << value;
                }
            }
        }
    }
    void extreme_setting()
    {
        QFETCH(bool, by_hand);
        QFETCH(int, field);
        QFETCH(qint64, value);
        std::array<qint64, 4> wanted = builtin;
        wanted[field] = value;
        const QString file = QDir(home->path()).filePath(".korvane/monitor.db");

        if (by_hand) {
            Probe probe(file);
            QVERIFY(probe.exec(QString::fromLatin1(korvane::testing::hand_made_schema) +
                               QStringLiteral("INSERT INTO websites (url) VALUES "
                                              "('http://127.0.0.1:9/a'), ('http://127.0.0.1:9/b');"
                                              "INSERT INTO settings VALUES (1, %1, %2, %3, 1, %4);")
                                   .arg(wanted[0])
                                   .arg(wanted[1])
                                   .arg(wanted[2])
                                   .arg(wanted[3])));
        }
        auto gui = std::make_unique<KorvaneGUI>();
        if (!by_hand) {
            const std::array<QLineEdit *, 4> inputs{widget<QLineEdit>(*gui, "beep_duration_input"),
                                                    widget<QLineEdit>(*gui, "beep_frequency_input"),
                                                    widget<QLineEdit>(*gui, "interval_input"),
                                                    widget<QLineEdit>(*gui, "timeout_input")};
            for (int i = 0; i < 4; ++i)
                inputs[i]->setText(QString::number(wanted[i]));
            click(*gui, "apply_button");
            QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("Settings applied"));
        }
        QTRY_VERIFY(!gui->session().restart_pending() && gui->session().monitor_worker());
        const QVariantList stored =
            korvane::testing::settings_row(wanted[0], wanted[1], wanted[2], 1, wanted[3]);
        QCOMPARE(korvane::testing::view::settings_texts(*gui), texts_of(wanted));
        QCOMPARE(Probe(file).settings(), stored);

        // The worker has the numbers as they are; its wait is at least one
        // slice and saturates instead of wrapping.
        const std::optional<korvane::MonitorWorker> worker = gui->session().monitor_worker();
        QCOMPARE(worker->interval_minutes, wanted[2]);
        QCOMPARE(worker->timeout_seconds, wanted[3]);
        QCOMPARE(KorvaneThread::wait_slices(worker->interval_minutes), expected_slices(wanted[2]));

        // Two ticks straight after the restart, before any result resets it.
        gui->session().countdown_timer()->stop();
        gui->session().tick_countdown();
        const QString first = widget<QLabel>(*gui, "countdown_label")->text();
        gui->session().tick_countdown();
        const QString second = widget<QLabel>(*gui, "countdown_label")->text();
        QCOMPARE((QStringList{first, second}), countdown_ticks(wanted[2]));
        gui->session().countdown_timer()->start(1000);

        // A failing result sounds the tone with the extreme length and pitch.
        korvane::testing::deliver_result(*gui, {}, {korvane::testing::view::urls(*gui).value(0)});
        QVERIFY(korvane::testing::view::banner(*gui).alert_flasher().isActive());

        // The window and the worker left to run: nothing may keep a core busy,
        // not even a worker whose interval gives it no wait.
        const double cpu_before = korvane::faults::cpu_seconds();
        QElapsedTimer window;
        window.start();
        QTest::qWait(1000);
        const double load =
            (korvane::faults::cpu_seconds() - cpu_before) / (double(window.elapsed()) / 1000.0);
        QCOMPARE(korvane::testing::view::settings_texts(*gui), texts_of(wanted));
        QCOMPARE(Probe(file).settings(), stored);

        korvane::faults::report(QStringLiteral("Settings"),
                                QString::fromLatin1(QTest::currentDataTag()),
                                QStringLiteral("countdown \"%1\", wait %2 slices")
                                    .arg(first)
                                    .arg(KorvaneThread::wait_slices(wanted[2])),
                                QStringLiteral("-"), QStringLiteral("-"),
                                QStringLiteral("CPU %1% of a core").arg(load * 100.0, 0, 'f', 1));
        // A spinning thread alone is a whole core.
        const double bound = korvane::faults::slowdown() > 1 ? 0.9 : 0.5;
        QVERIFY2(load < bound, qPrintable(QStringLiteral("%1 of a core").arg(load)));
    }

    // Paused with no wait between sweeps: the worker only sleeps.
    void paused_worker_without_wait_sleeps()
    {
        auto gui = std::make_unique<KorvaneGUI>();
        click(*gui, "pause_button");
        widget<QLineEdit>(*gui, "interval_input")->setText("0");
        widget<QLineEdit>(*gui, "timeout_input")->setText("0");
        click(*gui, "apply_button");
        QTRY_VERIFY(!gui->session().restart_pending() && gui->session().monitor_worker());
        QVERIFY(gui->session().monitor_worker()->paused);
        const double cpu_before = korvane::faults::cpu_seconds();
        QElapsedTimer window;
        window.start();
        QTest::qWait(1000);
        const double load =
            (korvane::faults::cpu_seconds() - cpu_before) / (double(window.elapsed()) / 1000.0);
        korvane::faults::report(
            QStringLiteral("Settings"), QStringLiteral("paused, interval 0, timeout 0"),
            QStringLiteral("worker sleeps 100 ms slices"), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("CPU %1% of a core").arg(load * 100.0, 0, 'f', 1));
        const double bound = korvane::faults::slowdown() > 1 ? 0.5 : 0.2;
        QVERIFY2(load < bound, qPrintable(QStringLiteral("%1 of a core").arg(load)));
    }
};

KORVANE_TEST_MAIN(TestFaultSettings)
#include "test_fault_settings.moc"
