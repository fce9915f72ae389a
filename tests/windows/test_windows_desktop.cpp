// The two calls Korvane makes to Windows itself: the system beep, sounded on
// a thread of its own, and the shell asked to show a folder.
#include "storage/folder_opener.h"
#include "tests/support/process_cpu.h"
#include "tests/support/test_main.h"
#include "tone/system_beep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

// Waits up to `ms` for the beep to end.
bool ends_within(const korvane::SystemBeep &beep, qint64 ms)
{
    QElapsedTimer waited;
    waited.start();
    while (beep.is_playing() && waited.elapsed() < ms)
        QTest::qWait(10);
    return !beep.is_playing();
}

} // namespace

class TestWindowsDesktop : public QObject {
    Q_OBJECT

private slots:
    void a_beep_never_holds_the_caller()
    {
        korvane::SystemBeep beep;
        QElapsedTimer clock;
        clock.start();
        beep.play(880, 2000);
        // Generous: the call only starts a thread.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        beep.stop();
        QVERIFY(!beep.is_playing());
        QVERIFY(ends_within(beep, 5000));
    }

    void a_short_beep_ends_by_itself()
    {
        korvane::SystemBeep beep;
        beep.play(440, 50);
        QVERIFY(ends_within(beep, 5000));
    }

    void a_new_beep_replaces_the_one_under_way()
    {
        korvane::SystemBeep beep;
        beep.play(440, 3000);
        beep.play(660, 50);
        QVERIFY(ends_within(beep, 10000));
    }

    // Where Beep returns at once (no beep device, Wine), the slices must
    // still take their time: a beep never keeps a core busy.
    void a_long_beep_leaves_the_processor_idle()
    {
        korvane::SystemBeep beep;
        beep.play(440, 60000);
        const double before = korvane::testing::process_cpu_seconds();
        QElapsedTimer window;
        window.start();
        QTest::qWait(1000);
        const double load = (korvane::testing::process_cpu_seconds() - before) /
                            (double(window.elapsed()) / 1000.0);
        QVERIFY(beep.is_playing());
        beep.stop();
        QVERIFY2(load < 0.5, qPrintable(QStringLiteral("%1 of a core").arg(load)));
    }

    void nothing_to_sound_plays_nothing()
    {
        korvane::SystemBeep beep;
        beep.play(440, 0);
        QVERIFY(!beep.is_playing());
        beep.play(440, -5);
        QVERIFY(!beep.is_playing());
    }

    void closing_during_a_beep_ends_it_soon()
    {
        QElapsedTimer clock;
        clock.start();
        {
            auto beep = std::make_unique<korvane::SystemBeep>();
            beep->play(440, 60000);
            QTest::qWait(50);
        }
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void the_shell_names_a_folder_it_cannot_open()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString missing = scratch.filePath(QStringLiteral("gone/.korvane"));
        const QString refusal = korvane::desktop::shell_open_folder(missing);
        QVERIFY2(!refusal.isEmpty(), "the shell opened a folder that does not exist");
        QVERIFY2(refusal.contains(QDir::toNativeSeparators(missing)), qPrintable(refusal));
        QVERIFY2(!refusal.contains(QLatin1Char('/')), qPrintable(refusal));
    }
};

KORVANE_TEST_MAIN(TestWindowsDesktop)
#include "test_windows_desktop.moc"
