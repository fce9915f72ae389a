#include "compat/audio_output.h"
#include "config/build_config.h"
#include "tests/support/pulse_sink.h"
#include "tests/support/recorded_tone.h"
#include "tests/support/test_main.h"
#include "tone/tone.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using korvane::ToneGenerator;
using korvane::ToneSamples;
using korvane::testing::PulseSink;
using namespace korvane::testing::heard;

// The tone played into a sound server of the test's own and recorded from
// its sink, so what is measured is what a user would hear. Each case runs
// with a recorder that delivers at once (the sink then runs at its short
// latency) and with one that leaves the sink's latency to the player, as on
// a desktop where nothing else is playing; delays are measured against the
// wall clock only with the first.
class TestTonePulse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void replacing_tone_changes_over_at_once_without_a_click_data() { recorders(); }
    void replacing_tone_changes_over_at_once_without_a_click();
    void stream_of_tones_keeps_sounding_data() { recorders(); }
    void stream_of_tones_keeps_sounding();
    void tone_ends_and_releases_the_output_data() { recorders(); }
    void tone_ends_and_releases_the_output();
    void stopping_fades_the_tone_out_at_once_data() { recorders(); }
    void stopping_fades_the_tone_out_at_once();

private:
    static void recorders();
    // Plays `hz` and waits until it is heard; the frame where it began.
    qint64 play_and_hear(ToneGenerator &tone, int hz, qint64 duration_ms);

    PulseSink sink_;
};

void TestTonePulse::recorders()
{
    QTest::addColumn<int>("latency_ms");
    QTest::newRow("prompt recorder") << prompt_recorder_ms;
    QTest::newRow("lagging recorder") << lagging_recorder_ms;
}

void TestTonePulse::initTestCase()
{
    if (!PulseSink::installed())
        QSKIP("pulseaudio and parec (Debian's pulseaudio, pulseaudio-utils) are not installed");
    const QString failure = sink_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Qt's sound back end connects on first use, so only now, with
    // PULSE_SERVER set, is the null sink what it plays into.
    const korvane::compat::AudioDevice device = korvane::compat::default_audio_output();
    QVERIFY2(!device.isNull(), "no audio output on the test's sound server");
}

void TestTonePulse::init()
{
    QFETCH(int, latency_ms);
    const QString failure = sink_.record(latency_ms);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

qint64 TestTonePulse::play_and_hear(ToneGenerator &tone, int hz, qint64 duration_ms)
{
    const qint64 called = sink_.frames();
    tone.play(hz, duration_ms);
    const QDeadlineTimer deadline(5000 + lagging_recorder_ms);
    qint64 onset = -1;
    while (onset < 0 && !deadline.hasExpired()) {
        QTest::qWait(20);
        onset = onset_of(sink_.samples(), called, hz);
    }
    return onset;
}

// A tone replacing one still sounding: the new pitch within 50 ms of the
// call, no silence between the two and no jump in the wave.
void TestTonePulse::replacing_tone_changes_over_at_once_without_a_click()
{
    QFETCH(int, latency_ms);

    ToneGenerator tone(&QApplication::beep, korvane::build::tone_module());
    const qint64 first = play_and_hear(tone, 600, 10000);
    QVERIFY2(first >= 0, "the first tone was never heard");
    QTest::qWait(300);

    // The frames recorded by the call: the recorder's own lag only makes
    // the measured delay longer than the real one.
    const qint64 called = sink_.frames();
    tone.play(1500, 10000);
    record_for(sink_, 500);
    const qint64 search_from = latency_ms == prompt_recorder_ms ? called : first;
    qint64 second = -1;
    const QDeadlineTimer deadline(5000 + lagging_recorder_ms);
    while ((second = onset_of(sink_.samples(), search_from, 1500)) < 0 && !deadline.hasExpired())
        QTest::qWait(20);
    QVERIFY2(second >= 0, "the replacing tone was never heard");
    record_for(sink_, 300);

    const QVector<qint16> &s = sink_.samples();
    if (latency_ms == prompt_recorder_ms) {
        const double delay_ms = frames_to_ms(second - called);
        qInfo("replacing tone heard %.1f ms after the call", delay_ms);
        QVERIFY2(delay_ms <= 50, qPrintable(QStringLiteral("heard after %1 ms").arg(delay_ms)));
    }

    // From the first tone through the change-over: no silence, no click.
    const double quiet_ms = longest_quiet_ms(s, first, second + ms_to_frames(100));
    qInfo("longest silence at the change-over: %.0f ms", quiet_ms);
    QVERIFY2(quiet_ms <= 10, qPrintable(QStringLiteral("%1 ms of silence").arg(quiet_ms)));
    const Step step = largest_step(s, clicks_from(first, latency_ms), second + ms_to_frames(100));
    qInfo("largest step at the change-over: %d (a sine of 1500 Hz: up to %d)", step.size,
          sine_step_limit(1500));
    QVERIFY2(step.size <= sine_step_limit(1500), qPrintable(describe(step, first)));

    // And the new one goes on sounding.
    for (qint64 at = second; at + window <= s.size(); at += window)
        QVERIFY2(is_tone(stretch_at(s, at), 1500),
                 qPrintable(QStringLiteral("broke off at %1 ms").arg(frames_to_ms(at - second))));
    tone.stop();
}

// A result every 100 ms (interval 0) restarts the tone each time: it must
// sound all along, as one steady tone, even while the window's thread is
// held up for longer than the output holds.
void TestTonePulse::stream_of_tones_keeps_sounding()
{
    QFETCH(int, latency_ms);

    ToneGenerator tone(&QApplication::beep, korvane::build::tone_module());
    const qint64 called = sink_.frames();
    int calls = 0;
    QTimer results;
    results.setInterval(100);
    connect(&results, &QTimer::timeout, this, [&] {
        tone.play(1000, 10000);
        // Now and then the window's thread is busy, as with a long list
        // rebuilt: the tone must not wait for it.
        if (++calls % 5 == 0)
            QThread::msleep(150);
    });
    tone.play(1000, 10000);
    results.start();
    QTest::qWait(2000);
    results.stop();
    const qint64 last_call = sink_.frames();
    QVERIFY(calls >= 8);
    // The last tone still sounds: what comes in after the stream is part of
    // the same steady tone. Recorded long enough past the recorder's lag that
    // a late first onset still leaves the 2 s the check below asks for.
    record_for(sink_, latency_ms + 1000);

    const QVector<qint16> &s = sink_.samples();
    const qint64 onset = onset_of(s, called, 1000);
    QVERIFY2(onset >= 0, "a stream of tones was never heard");
    if (latency_ms == prompt_recorder_ms) {
        qInfo("first of %d tones heard %.1f ms after the call", calls + 1,
              frames_to_ms(onset - called));
        QVERIFY2(frames_to_ms(onset - called) < 1000, "the first tone took a second to be heard");
        QVERIFY(s.size() > last_call);
    }

    qint64 at = onset;
    for (; at + window <= s.size(); at += window)
        QVERIFY2(is_tone(stretch_at(s, at), 1000),
                 qPrintable(QStringLiteral("the tone broke off %1 ms in (peak %2)")
                                .arg(frames_to_ms(at - onset))
                                .arg(stretch_at(s, at).peak)));
    QVERIFY2(frames_to_ms(at - onset) >= 2000,
             qPrintable(QStringLiteral("heard for only %1 ms").arg(frames_to_ms(at - onset))));
    const Step step = largest_step(s, clicks_from(onset, latency_ms), s.size());
    QVERIFY2(step.size <= sine_step_limit(1000), qPrintable(describe(step, onset)));
    tone.stop();
}

// A tone left alone plays its length, fades out and gives the output back.
void TestTonePulse::tone_ends_and_releases_the_output()
{
    QFETCH(int, latency_ms);

    ToneGenerator tone(&QApplication::beep, korvane::build::tone_module());
    const qint64 onset = play_and_hear(tone, 800, 300);
    QVERIFY2(onset >= 0, "the tone was never heard");
    QTRY_VERIFY_WITH_TIMEOUT(!tone.is_playing(), 5000);
    const QDeadlineTimer deadline(5000 + lagging_recorder_ms);
    while (sink_.frames() < onset + ms_to_frames(800) && !deadline.hasExpired())
        QTest::qWait(20);

    const QVector<qint16> &s = sink_.samples();
    QVERIFY(s.size() >= onset + ms_to_frames(800));
    qint64 heard = 0;
    for (qint64 at = onset; at + window <= s.size(); at += window)
        if (stretch_at(s, at).peak > amplitude / 10)
            heard += window;
    qInfo("a 300 ms tone sounded for %.0f ms", frames_to_ms(heard));
    QVERIFY2(std::abs(frames_to_ms(heard) - 300) <= 30,
             qPrintable(QStringLiteral("sounded %1 ms").arg(frames_to_ms(heard))));
    QVERIFY(stretch_at(s, s.size() - window).peak < amplitude / 100);
    const Step step = largest_step(s, clicks_from(onset, latency_ms), s.size());
    QVERIFY2(step.size <= sine_step_limit(800), qPrintable(describe(step, onset)));
}

// A tone stopped while it sounds (the tone switched off): silent within
// 100 ms of the call, after the short fade a replaced tone has rather than
// a cut, and silent from then on.
void TestTonePulse::stopping_fades_the_tone_out_at_once()
{
    QFETCH(int, latency_ms);

    // A pitch whose waves do not fit whole in the output's buffer or the
    // sink's fragments, so that a cut there falls mid-wave.
    constexpr int hz = 633;
    ToneGenerator tone(&QApplication::beep, korvane::build::tone_module());
    const qint64 onset = play_and_hear(tone, hz, 30000);
    QVERIFY2(onset >= 0, "the tone was never heard");
    QTest::qWait(300);

    const qint64 called = sink_.frames();
    tone.stop();
    QVERIFY(!tone.is_playing());
    record_for(sink_, latency_ms + 500);

    const QVector<qint16> &s = sink_.samples();
    const qint64 end = silence_after(s, onset);
    QVERIFY2(end >= 0, "the tone went on sounding after it was stopped");
    if (latency_ms == prompt_recorder_ms) {
        qInfo("stopped tone silent %.1f ms after the call", frames_to_ms(end - called));
        // What the output already holds (about 40 ms) plays before the
        // 10 ms fade: 100 ms leaves room for a loaded machine and is still
        // "at once" to the ear, where the fault sounded on for seconds.
        QVERIFY2(frames_to_ms(end - called) <= 100,
                 qPrintable(QStringLiteral("silent after %1 ms").arg(frames_to_ms(end - called))));
    }
    QVERIFY2(frames_to_ms(s.size() - end) >= 400, "too little recorded after the stop");
    for (qint64 at = end; at + window <= s.size(); at += window)
        QVERIFY2(
            stretch_at(s, at).peak < amplitude / 100,
            qPrintable(
                QStringLiteral("sounding again %1 ms after the end").arg(frames_to_ms(at - end))));
    const Step step = largest_step(s, clicks_from(onset, latency_ms), s.size());
    qInfo("largest step at the stop: %d (a sine of %d Hz: up to %d)", step.size, hz,
          sine_step_limit(hz));
    QVERIFY2(step.size <= sine_step_limit(hz), qPrintable(describe(step, onset)));
}

KORVANE_TEST_MAIN(TestTonePulse)
#include "test_tone_pulse.moc"
