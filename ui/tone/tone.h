#pragma once

#include "compat/audio_output.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QIODevice;

namespace korvane {

class SystemBeep;

// The sine tone, made sample by sample as it is played: nothing of the whole
// length is ever held, so any duration costs the same memory.
class ToneSamples {
public:
    static constexpr int min_frequency = 20;
    static constexpr int max_frequency = 20000;
    static constexpr int fade_ms = 10;
    // Peak sample value of the steady part: loud enough for an alert, with
    // headroom below the 16-bit limit.
    static constexpr int amplitude = 20000;

    ToneSamples(qint64 frequency_hz, qint64 duration_ms, int sample_rate);

    // The frequency actually played: clamped to what can be heard and to
    // below the Nyquist limit of `sample_rate`.
    static int clamp_frequency(qint64 frequency_hz, int sample_rate);

    int frequency() const { return frequency_; }
    int sample_rate() const { return sample_rate_; }
    qint64 total_frames() const { return total_frames_; }
    qint64 position() const { return position_; }
    bool at_end() const { return position_ >= total_frames_; }

    // Writes up to `max_frames` mono 16-bit samples; returns how many.
    qint64 read(qint16 *out, qint64 max_frames);

private:
    int frequency_;
    int sample_rate_;
    qint64 total_frames_;
    qint64 fade_frames_;
    qint64 position_ = 0;
    // The phase as a whole fraction phase_ / sample_rate_ of a cycle: exact
    // at any position, however long the tone runs.
    qint64 phase_ = 0;
};

// Plays the alert tone without blocking the window. A new tone replaces the
// one under way. Without an audio device it falls back to the desktop's beep;
// it never reports an error.
class ToneGenerator : public QObject {
    Q_OBJECT
public:
    explicit ToneGenerator(QObject *parent = nullptr);
    ~ToneGenerator() override;

    void play(qint64 frequency_hz, qint64 duration_ms);
    void stop();
    bool is_playing() const;

private:
    void release_output(bool deferred);
    static void desktop_beep();

    QPointer<compat::AudioSink> output_;
    QPointer<QIODevice> source_;
#ifdef Q_OS_WIN
    std::unique_ptr<SystemBeep> beeper_;
#endif
};

} // namespace korvane
