#pragma once

#include <QtGlobal>

namespace korvane {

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

} // namespace korvane
