#include "compat/audio_output.h"
#include "tests/support/pulse_sink.h"
#include "tests/support/test_main.h"
#include "ui/tone/tone.h"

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

namespace {

constexpr int rate = PulseSink::rate;
constexpr int amplitude = ToneSamples::amplitude;
constexpr int window = rate / 100; // 10 ms
// The recorders' latencies.
constexpr int prompt_recorder_ms = 10;
constexpr int lagging_recorder_ms = 2000;

qint64 ms_to_frames(double ms)
{
    return qint64(ms * rate / 1000);
}

double frames_to_ms(qint64 frames)
{
    return double(frames) * 1000.0 / rate;
}

// What a 10 ms stretch of the recording holds.
struct Stretch {
    int peak = 0;
    int crossings = 0; // rising zero crossings: the pitch in tens of hertz
};

Stretch stretch_at(const QVector<qint16> &s, qint64 from)
{
    Stretch result;
    const qint64 to = std::min<qint64>(from + window, s.size());
    for (qint64 i = std::max<qint64>(from, 1); i < to; ++i) {
        result.peak = std::max(result.peak, std::abs(int(s[int(i)])));
        if (s[int(i - 1)] < 0 && s[int(i)] >= 0)
            ++result.crossings;
    }
    return result;
}

// A steady tone of `hz` (a multiple of 100) at nearly full loudness.
bool is_tone(const Stretch &st, int hz)
{
    return st.peak > amplitude * 9 / 10 && std::abs(st.crossings - hz / 100) <= 1;
}

// The first frame from `from` on where 10 ms of a steady `hz` tone begin,
// looked for in steps of a millisecond; -1 when there is none.
qint64 onset_of(const QVector<qint16> &s, qint64 from, int hz)
{
    for (qint64 at = from; at + window <= s.size(); at += rate / 1000)
        if (is_tone(stretch_at(s, at), hz))
            return at;
    return -1;
}

// The largest step between neighbouring samples: a tone cut or switched
// mid-wave jumps by up to its amplitude, a faded one moves no faster than a
// sine does.
struct Step {
    int size = 0;
    qint64 at = 0;
};

Step largest_step(const QVector<qint16> &s, qint64 from, qint64 to)
{
    Step result;
    for (qint64 i = std::max<qint64>(from, 1); i < std::min<qint64>(to, s.size()); ++i) {
        const int size = std::abs(int(s[int(i)]) - int(s[int(i - 1)]));
        if (size > result.size)
            result = {size, i};
    }
    return result;
}

QString describe(const Step &step, qint64 origin)
{
    return QStringLiteral("a click of %1, %2 ms in")
        .arg(step.size)
        .arg(frames_to_ms(step.at - origin));
}

// Where to look for clicks in a tone heard from `onset` on. A fresh stream
// joins the sink by rewriting what the sink has already handed to a prompt
// recorder, so the recording loses the stream's first few milliseconds and
// shows its fade-in cut; a lagging recorder hears all of it.
qint64 clicks_from(qint64 onset, int latency_ms)
{
    return latency_ms == prompt_recorder_ms ? onset + window : onset;
}

// The steepest a sine of the tone's amplitude at `hz` can move between two
// samples, with room for the sum of two tones during a change-over.
int sine_step_limit(int hz)
{
    return int(amplitude * 2 * M_PI * hz / rate * 1.25);
}

// The longest run of 1 ms steps in [from, to) whose 10 ms stretch is near
// silent, in milliseconds.
double longest_quiet_ms(const QVector<qint16> &s, qint64 from, qint64 to)
{
    qint64 run = 0;
    qint64 longest = 0;
    for (qint64 at = from; at + window <= std::min<qint64>(to, s.size()); at += rate / 1000) {
        run = stretch_at(s, at).peak < amplitude / 10 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest);
}

// Runs the event loop until `frames` more have been recorded.
void record_for(PulseSink &sink, double ms)
{
    const qint64 until = sink.frames() + ms_to_frames(ms);
    const QDeadlineTimer deadline(qint64(ms) + 10000);
    while (sink.frames() < until && !deadline.hasExpired())
        QTest::qWait(10);
}

} // namespace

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

    ToneGenerator tone;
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

    ToneGenerator tone;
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
    // the same steady tone.
    record_for(sink_, latency_ms + 300);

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

    ToneGenerator tone;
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

KORVANE_TEST_MAIN(TestTonePulse)
#include "test_tone_pulse.moc"
