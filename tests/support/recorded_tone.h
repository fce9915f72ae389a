#pragma once

// Measures of a tone as recorded from the test's sound server (pulse_sink.h):
// where a tone of a pitch begins, where silence begins, and the largest jump
// in the wave, which is a click.

#include "tests/support/pulse_sink.h"
#include "tone/tone.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QVector>
#include <QtMath> // M_PI, which mingw's <cmath> leaves out

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane::testing::heard {

using korvane::ToneSamples;

inline constexpr int rate = PulseSink::rate;
inline constexpr int amplitude = ToneSamples::amplitude;
inline constexpr int window = rate / 100; // 10 ms
// The recorders' latencies.
inline constexpr int prompt_recorder_ms = 10;
inline constexpr int lagging_recorder_ms = 2000;

inline qint64 ms_to_frames(double ms)
{
    return qint64(ms * rate / 1000);
}

inline double frames_to_ms(qint64 frames)
{
    return double(frames) * 1000.0 / rate;
}

// What a 10 ms stretch of the recording holds.
struct Stretch {
    int peak = 0;
    int crossings = 0; // rising zero crossings: the pitch in tens of hertz
};

inline Stretch stretch_at(const QVector<qint16> &s, qint64 from)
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
inline bool is_tone(const Stretch &st, int hz)
{
    return st.peak > amplitude * 9 / 10 && std::abs(st.crossings - hz / 100) <= 1;
}

// The first frame from `from` on where 10 ms of a steady `hz` tone begin,
// looked for in steps of a millisecond; -1 when there is none.
inline qint64 onset_of(const QVector<qint16> &s, qint64 from, int hz)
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

inline Step largest_step(const QVector<qint16> &s, qint64 from, qint64 to)
{
    Step result;
    for (qint64 i = std::max<qint64>(from, 1); i < std::min<qint64>(to, s.size()); ++i) {
        const int size = std::abs(int(s[int(i)]) - int(s[int(i - 1)]));
        if (size > result.size)
            result = {size, i};
    }
    return result;
}

inline QString describe(const Step &step, qint64 origin)
{
    return QStringLiteral("a click of %1, %2 ms in")
        .arg(step.size)
        .arg(frames_to_ms(step.at - origin));
}

// Where to look for clicks in a tone heard from `onset` on. A fresh stream
// joins the sink by rewriting what the sink has already handed to a prompt
// recorder, so the recording loses the stream's first few milliseconds and
// shows its fade-in cut; a lagging recorder hears all of it.
inline qint64 clicks_from(qint64 onset, int latency_ms)
{
    return latency_ms == prompt_recorder_ms ? onset + window : onset;
}

// The steepest a sine of the tone's amplitude at `hz` can move between two
// samples, with room for the sum of two tones during a change-over.
inline int sine_step_limit(int hz)
{
    return int(amplitude * 2 * M_PI * hz / rate * 1.25);
}

// The longest run of 1 ms steps in [from, to) whose 10 ms stretch is near
// silent, in milliseconds.
inline double longest_quiet_ms(const QVector<qint16> &s, qint64 from, qint64 to)
{
    qint64 run = 0;
    qint64 longest = 0;
    for (qint64 at = from; at + window <= std::min<qint64>(to, s.size()); at += rate / 1000) {
        run = stretch_at(s, at).peak < amplitude / 10 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest);
}

// The first frame from `from` on where 10 ms of near silence begin; -1 when
// there is none.
inline qint64 silence_after(const QVector<qint16> &s, qint64 from)
{
    for (qint64 at = from; at + window <= s.size(); at += rate / 1000)
        if (stretch_at(s, at).peak < amplitude / 100)
            return at;
    return -1;
}

// Runs the event loop until `frames` more have been recorded.
inline void record_for(PulseSink &sink, double ms)
{
    const qint64 until = sink.frames() + ms_to_frames(ms);
    const QDeadlineTimer deadline(qint64(ms) + 10000);
    while (sink.frames() < until && !deadline.hasExpired())
        QTest::qWait(10);
}

} // namespace korvane::testing::heard
