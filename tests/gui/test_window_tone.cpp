// The window's tone as heard: played into a sound server of the test's own
// and recorded from its sink.
#include "compat/audio_output.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/pulse_sink.h"
#include "tests/support/recorded_tone.h"
#include "tests/support/test_main.h"

using namespace ui_test;
using namespace korvane::testing::heard;
using korvane::testing::PulseSink;
namespace view = korvane::testing::view;

class TestWindowTone : public QObject {
    Q_OBJECT

    PulseSink sink_;

private slots:
    void initTestCase()
    {
        if (!PulseSink::installed())
            QSKIP("pulseaudio and parec (Debian's pulseaudio, pulseaudio-utils) are not installed");
        const QString failure = sink_.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(!korvane::compat::default_audio_output().isNull(),
                 "no audio output on the test's sound server");
    }

    // A long tone sounding for a failing site: switching the tone off stops
    // it at once, with a fade rather than a cut, and it stays silent.
    void sound_off_silences_the_tone_under_way()
    {
        constexpr int hz = 633; // waves that do not fit whole in a buffer
        korvane::store::Settings settings;
        settings.beep_duration = 30;
        settings.beep_frequency = hz;
        seed_store({{refused("a"), true}}, settings);
        QVERIFY(sink_.record(prompt_recorder_ms).isEmpty());
        const qint64 opened = sink_.frames();
        std::unique_ptr<KorvaneGUI> gui = open_quiet_window();
        QVERIFY(gui);
        QVERIFY(view::sound_on(*gui));
        qint64 onset = -1;
        const QDeadlineTimer deadline(5000);
        while ((onset = onset_of(sink_.samples(), opened, hz)) < 0 && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY2(onset >= 0, "the failing site's tone was never heard");
        record_for(sink_, 300);

        const qint64 clicked = sink_.frames();
        QTest::mouseClick(widget<QPushButton>(*gui, "sound_button"), Qt::LeftButton);
        QVERIFY(!view::sound_on(*gui));
        record_for(sink_, 500);

        const QVector<qint16> &s = sink_.samples();
        const qint64 end = silence_after(s, clicked - ms_to_frames(50));
        QVERIFY2(end >= 0, "the tone went on sounding after SOUND OFF");
        // What the output already holds (40 ms), the fade and the
        // recorder's own lag: well under a tenth of a second.
        QVERIFY2(
            frames_to_ms(end - clicked) <= 100,
            qPrintable(
                QStringLiteral("silent %1 ms after the click").arg(frames_to_ms(end - clicked))));
        for (qint64 at = end; at + window <= s.size(); at += window)
            QVERIFY2(stretch_at(s, at).peak < amplitude / 100,
                     qPrintable(QStringLiteral("sounding again %1 ms after the end")
                                    .arg(frames_to_ms(at - end))));
        const Step step = largest_step(s, onset + window, s.size());
        QVERIFY2(step.size <= sine_step_limit(hz), qPrintable(describe(step, onset)));
    }
};

KORVANE_TEST_MAIN(TestWindowTone)
#include "test_window_tone.moc"
