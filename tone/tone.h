#pragma once

#include "compat/audio_output.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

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

    // `start_phase` continues a tone of the same pitch in phase: the phase
    // as phase() gives it.
    ToneSamples(qint64 frequency_hz, qint64 duration_ms, int sample_rate, qint64 start_phase = 0);

    // The frequency actually played: clamped to what can be heard and to
    // below the Nyquist limit of `sample_rate`.
    static int clamp_frequency(qint64 frequency_hz, int sample_rate);

    int frequency() const { return frequency_; }
    int sample_rate() const { return sample_rate_; }
    qint64 total_frames() const { return total_frames_; }
    qint64 position() const { return position_; }
    bool at_end() const { return position_ >= total_frames_; }
    qint64 phase() const { return phase_; }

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

// What the output plays, tone after tone: a new tone takes over from the one
// sounding at once, the old one fading out beneath the new one's fade-in, so
// that the change has neither a gap nor a jump in the wave. A new tone of the
// same pitch goes on in phase and sounds as one steady tone.
class ToneMix {
public:
    explicit ToneMix(int sample_rate);

    void replace(qint64 frequency_hz, qint64 duration_ms);
    // The tone sounding fades out as it would beneath a new one, with
    // nothing after it.
    void fade_out();
    bool at_end() const { return current_.at_end() && outgoing_.at_end(); }
    qint64 frames_left() const;

    // Writes up to `max_frames` mono 16-bit samples; returns how many, 0 at
    // the end.
    qint64 read(qint16 *out, qint64 max_frames);

private:
    int sample_rate_;
    qint64 fade_frames_;
    ToneSamples current_;
    ToneSamples outgoing_;
    // Frames of the outgoing tone's fade still to play.
    qint64 outgoing_left_ = 0;
};

// Plays the alert tone without blocking the window. A new tone replaces the
// one under way on the same running output, so it is heard at once. Without an audio device it
// falls back to the desktop's beep; it never reports an error.
class ToneGenerator : public QObject {
    Q_OBJECT
public:
    // `desktop_beep` is the fallback, run on the generator's thread: the
    // desktop's beep belongs to the window's toolkit, which hands it in.
    explicit ToneGenerator(std::function<void()> desktop_beep, QObject *parent = nullptr);
    ~ToneGenerator() override;

    void play(qint64 frequency_hz, qint64 duration_ms);
    // Silences the tone under way at once, with the short fade of a
    // replaced tone.
    void stop();
    bool is_playing() const;

signals:
    // To the player on the audio thread, and back from it.
    void play_requested(qint64 frequency_hz, qint64 duration_ms, QPrivateSignal);
    void stop_requested(QPrivateSignal);
    void beep_needed();

private:
    // The fallback, on the generator's thread.
    void desktop_beep();

    std::function<void()> desktop_beep_;
#ifdef Q_OS_WIN
    std::unique_ptr<SystemBeep> beeper_;
#else
    // The output lives on a thread of its own, with the player that owns it
    // (deleted there as the thread ends).
    QThread *audio_thread_ = nullptr;
    // Set at once by play and stop, and by the player as the output comes
    // and goes.
    std::shared_ptr<std::atomic<bool>> playing_ = std::make_shared<std::atomic<bool>>(false);
#endif
};

} // namespace korvane
