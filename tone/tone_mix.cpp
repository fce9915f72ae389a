#include "tone/tone_mix.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace korvane {

namespace {

constexpr qint64 int64_max = std::numeric_limits<qint64>::max();
constexpr double two_pi = 6.283185307179586476925286766559;

// duration_ms × sample_rate / 1000, rounded down, saturated at the qint64
// limit: the settings accept any whole number of seconds.
qint64 frames_for(qint64 duration_ms, int sample_rate)
{
    if (duration_ms <= 0 || sample_rate <= 0)
        return 0;
    const qint64 whole_seconds = duration_ms / 1000;
    const qint64 rest_ms = duration_ms % 1000;
    if (whole_seconds > int64_max / sample_rate)
        return int64_max;
    const qint64 whole = whole_seconds * sample_rate;
    const qint64 rest = rest_ms * sample_rate / 1000; // below 1000 × INT_MAX
    if (whole > int64_max - rest)
        return int64_max;
    return whole + rest;
}

} // namespace

ToneSamples::ToneSamples(qint64 frequency_hz, qint64 duration_ms, int sample_rate,
                         qint64 start_phase)
    : frequency_(clamp_frequency(frequency_hz, sample_rate))
    , sample_rate_(std::max(sample_rate, 0))
    , total_frames_(frames_for(duration_ms, sample_rate))
    // A tone shorter than two fades fades in over its first half and out
    // over its second.
    , fade_frames_(std::min<qint64>(qint64(sample_rate_) * fade_ms / 1000, total_frames_ / 2))
    , phase_(sample_rate_ > 0 ? (start_phase % sample_rate_ + sample_rate_) % sample_rate_ : 0)
{
}

int ToneSamples::clamp_frequency(qint64 frequency_hz, int sample_rate)
{
    // Below the Nyquist limit, or the samples would alias to another pitch;
    // never below the audible floor, even for absurdly low rates.
    const qint64 nyquist_limit = qint64(sample_rate) / 2 - 1;
    const qint64 upper =
        std::max<qint64>(min_frequency, std::min<qint64>(max_frequency, nyquist_limit));
    return int(std::clamp<qint64>(frequency_hz, min_frequency, upper));
}

qint64 ToneSamples::read(qint16 *out, qint64 max_frames)
{
    if (!out || max_frames <= 0 || at_end())
        return 0;
    const qint64 count = std::min(max_frames, total_frames_ - position_);
    const double step = two_pi / sample_rate_;
    for (qint64 i = 0; i < count; ++i, ++position_) {
        // Linear ramps at both ends, so the tone neither starts nor stops
        // with a click.
        double gain = 1.0;
        if (fade_frames_ > 0) {
            const qint64 from_edge = std::min(position_, total_frames_ - 1 - position_);
            if (from_edge < fade_frames_)
                gain = double(from_edge) / double(fade_frames_);
        }
        const double value = amplitude * gain * std::sin(step * double(phase_));
        out[i] = qint16(std::lround(value));
        phase_ = (phase_ + frequency_) % sample_rate_;
    }
    return count;
}

ToneMix::ToneMix(int sample_rate)
    : sample_rate_(std::max(sample_rate, 0))
    , fade_frames_(qint64(sample_rate_) * ToneSamples::fade_ms / 1000)
    , current_(0, 0, sample_rate_)
    , outgoing_(0, 0, sample_rate_)
{
}

void ToneMix::replace(qint64 frequency_hz, qint64 duration_ms)
{
    const int frequency = ToneSamples::clamp_frequency(frequency_hz, sample_rate_);
    const bool sounding = !current_.at_end();
    // The same pitch in phase: beneath the cross-fade the two add up to the
    // one wave. Another pitch starts afresh; the fades keep the sum smooth.
    const qint64 phase = sounding && current_.frequency() == frequency ? current_.phase() : 0;
    // A tone still fading out from the change before is dropped: changes
    // come no closer than a result apart, far more than a fade.
    if (sounding) {
        outgoing_ = current_;
        outgoing_left_ = fade_frames_;
    }
    current_ = ToneSamples(frequency, duration_ms, sample_rate_, phase);
}

void ToneMix::fade_out()
{
    if (current_.at_end())
        return;
    outgoing_ = current_;
    outgoing_left_ = fade_frames_;
    current_ = ToneSamples(0, 0, sample_rate_);
}

qint64 ToneMix::frames_left() const
{
    const qint64 current = current_.total_frames() - current_.position();
    return std::max(current, outgoing_.at_end() ? 0 : outgoing_left_);
}

qint64 ToneMix::read(qint16 *out, qint64 max_frames)
{
    if (!out || max_frames <= 0)
        return 0;
    qint16 fading[1024];
    qint64 done = 0;
    while (done < max_frames && !at_end()) {
        const qint64 want = std::min<qint64>(max_frames - done, std::size(fading));
        qint16 *to = out + done;
        const qint64 got = current_.read(to, want);
        std::fill(to + got, to + want, qint16(0));
        qint64 made = got;
        if (!outgoing_.at_end()) {
            // The old tone falls as the new one's fade-in rises: the gains
            // add up to one all through the change.
            const qint64 old = outgoing_.read(fading, std::min(want, outgoing_left_));
            for (qint64 i = 0; i < old; ++i) {
                const double gain = double(outgoing_left_ - i) / double(fade_frames_);
                const long sum = long(to[i]) + std::lround(fading[i] * gain);
                to[i] = qint16(std::clamp<long>(sum, std::numeric_limits<qint16>::min(),
                                                std::numeric_limits<qint16>::max()));
            }
            outgoing_left_ -= old;
            if (outgoing_left_ <= 0)
                outgoing_ = ToneSamples(0, 0, sample_rate_);
            made = std::max(made, old);
        }
        if (made == 0)
            break;
        done += made;
    }
    return done;
}

} // namespace korvane
