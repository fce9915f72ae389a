#include "tone/tone.h"

#include "compat/audio_buffer.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#ifdef Q_OS_WIN
#include "tone/system_beep.h"
#endif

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

#ifndef Q_OS_WIN
namespace {

// What the audio output pulls from: the tones' samples made as they are
// read, then a stretch of silence so that the output's own buffer has played
// the last fade-out before the output reports that it ran dry.
class ToneDevice : public QIODevice {
public:
    ToneDevice(int sample_rate, qint64 tail_frames, QObject *parent)
        : QIODevice(parent)
        , mix_(sample_rate)
        , tail_frames_(tail_frames)
        , full_tail_(tail_frames)
    {
    }

    bool isSequential() const override { return true; }
    bool exhausted() const { return mix_.at_end() && tail_frames_ <= 0; }
    bool atEnd() const override { return exhausted() && QIODevice::atEnd(); }

    // Takes effect with the next read: the output keeps running.
    void replace(qint64 frequency_hz, qint64 duration_ms)
    {
        mix_.replace(frequency_hz, duration_ms);
        tail_frames_ = full_tail_;
    }

    // The fade and the silence behind it still play; then the output runs
    // dry and is given back.
    void fade_out()
    {
        mix_.fade_out();
        tail_frames_ = full_tail_;
    }

    // Raised once the output's buffer size is known.
    void ensure_tail(qint64 frames)
    {
        full_tail_ = std::max(full_tail_, frames);
        tail_frames_ = std::max(tail_frames_, frames);
    }

    // The output reads only what the device says it has: the tones and the
    // tail are made on demand, so count what is left of them.
    qint64 bytesAvailable() const override
    {
        const qint64 frames = mix_.frames_left();
        const qint64 left = frames > (int64_max - tail_frames_) / bytes_per_frame
                                ? int64_max
                                : (frames + tail_frames_) * bytes_per_frame;
        const qint64 buffered = QIODevice::bytesAvailable();
        return left > int64_max - buffered ? int64_max : left + buffered;
    }

protected:
    qint64 readData(char *data, qint64 max_bytes) override
    {
        // The output's buffer need not be aligned for qint16: make the
        // samples in a local chunk and copy them over.
        qint16 chunk[1024];
        const qint64 max_frames = max_bytes / bytes_per_frame;
        qint64 done = 0;
        while (done < max_frames) {
            const qint64 want = std::min<qint64>(max_frames - done, std::size(chunk));
            qint64 got = mix_.read(chunk, want);
            if (got == 0) {
                got = std::min(want, tail_frames_);
                if (got <= 0)
                    break;
                std::fill_n(chunk, got, qint16(0));
                tail_frames_ -= got;
            }
            std::memcpy(data + done * bytes_per_frame, chunk, size_t(got) * bytes_per_frame);
            done += got;
        }
        return done * bytes_per_frame;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 bytes_per_frame = sizeof(qint16);

    ToneMix mix_;
    qint64 tail_frames_;
    qint64 full_tail_;
};

constexpr int tail_ms = 300;
// What the output holds ahead of what is heard: a new tone waits this long at
// most, and the event loop may stall up to about as long before the sound
// runs dry. Raised where the toolkit's output needs more to start at all.
constexpr int buffer_ms = 40;

// Mono 16-bit at a rate the device takes, 44100 Hz when it can; an invalid
// format when it takes none of them.
QAudioFormat playable_format(const compat::AudioDevice &device)
{
    QAudioFormat format = compat::mono_int16_format();

    QList<int> rates{44100, device.preferredFormat().sampleRate()};
    QList<int> others = compat::sample_rates(device);
    std::sort(others.begin(), others.end(),
              [](int a, int b) { return std::abs(a - 44100) < std::abs(b - 44100); });
    rates += others;
    for (const int rate : qAsConst(rates)) {
        if (rate <= 0)
            continue;
        format.setSampleRate(rate);
        if (device.isFormatSupported(format))
            return format;
    }
    return QAudioFormat();
}

// The audio output and what it plays, on a thread of their own: the output
// holds only a few tens of milliseconds so that a new tone is heard at once,
// and the window's thread may be busy far longer than that.
class TonePlayer : public QObject {
public:
    TonePlayer(ToneGenerator *owner, std::shared_ptr<std::atomic<bool>> playing)
        : owner_(owner)
        , playing_(std::move(playing))
    {
    }
    ~TonePlayer() override { release_output(false); }
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    void play(qint64 frequency_hz, qint64 duration_ms);
    void stop();

private:
    void release_output(bool deferred);
    void desktop_beep();

    // Outlives the player: its destructor waits for this thread to end.
    ToneGenerator *owner_;
    std::shared_ptr<std::atomic<bool>> playing_;
    QPointer<compat::AudioSink> output_;
    QPointer<ToneDevice> source_;
};

void TonePlayer::play(qint64 frequency_hz, qint64 duration_ms)
{
    // Run from the event loop: nothing may escape from here.
    try {
        // The output under way plays the new tone from its next read.
        if (output_ && source_) {
            source_->replace(frequency_hz, duration_ms);
            playing_->store(true);
            return;
        }
        release_output(false);

        const compat::AudioDevice device = compat::default_audio_output();
        const QAudioFormat format = device.isNull() ? QAudioFormat() : playable_format(device);
        if (!format.isValid()) {
            desktop_beep();
            return;
        }

        const qint64 tail = qint64(format.sampleRate()) * tail_ms / 1000;
        // The output first, so that it is also deleted first as a child.
        auto *output = new compat::AudioSink(device, format, this);
        auto *source = new ToneDevice(format.sampleRate(), tail, this);
        output_ = output;
        source_ = source;
        playing_->store(true);
        source->replace(frequency_hz, duration_ms);
        // Unbuffered: a read-ahead of the device's own would hold back a new
        // tone by as much as it keeps.
        source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        output->setBufferSize(compat::audio_buffer_bytes(format, buffer_ms));

        output->start(source);
        if (output->state() == QAudio::StoppedState || output->error() != QAudio::NoError) {
            release_output(false);
            desktop_beep();
            return;
        }

        connect(
            output, &compat::AudioSink::stateChanged, this, [this, output](QAudio::State state) {
                if (output != output_)
                    return;
                // Idle before the end is only a late read; the output resumes.
                const bool finished = state == QAudio::IdleState && source_ && source_->exhausted();
                const bool failed =
                    state == QAudio::StoppedState && output->error() != QAudio::NoError;
                if (finished || failed)
                    release_output(true);
            });
        if (output->state() == QAudio::IdleState && source->exhausted()) {
            release_output(false);
            return;
        }
        // Enough silence after the tone to push it all through the buffer.
        const qint64 buffer_bytes = output->bufferSize();
        if (buffer_bytes > 0)
            source->ensure_tail(buffer_bytes / qint64(sizeof(qint16)));
    } catch (...) {
        release_output(true);
        desktop_beep();
    }
}

void TonePlayer::stop()
{
    // Cut off mid-wave, the output would click: the tone fades out on the
    // running output, which is released once it has played the fade.
    if (output_ && source_)
        source_->fade_out();
    else
        release_output(false);
}

void TonePlayer::release_output(bool deferred)
{
    compat::AudioSink *output = output_.data();
    QIODevice *source = source_.data();
    output_ = nullptr;
    source_ = nullptr;
    playing_->store(false);
    if (output) {
        output->disconnect(this);
        output->stop();
    }
    // From inside the output's own signal it must outlive the emission;
    // either way the output goes before the device it reads.
    if (deferred) {
        if (output)
            output->deleteLater();
        if (source)
            source->deleteLater();
    } else {
        delete output;
        delete source;
    }
}

void TonePlayer::desktop_beep()
{
    // The beep belongs to the window's thread: queued there.
    emit owner_->beep_needed();
}

} // namespace
#endif

ToneGenerator::ToneGenerator(std::function<void()> desktop_beep, QObject *parent)
    : QObject(parent)
    , desktop_beep_(std::move(desktop_beep))
#ifdef Q_OS_WIN
    , beeper_(std::make_unique<SystemBeep>())
#endif
{
}

ToneGenerator::~ToneGenerator()
{
#ifdef Q_OS_WIN
    stop();
#else
    // The player goes with its thread, in that thread; stopping its output
    // takes no longer than closing a stream.
    if (audio_thread_) {
        audio_thread_->quit();
        audio_thread_->wait();
    }
#endif
}

void ToneGenerator::play(qint64 frequency_hz, qint64 duration_ms)
{
    // Called from the result handler: nothing may escape from here.
    try {
        if (duration_ms <= 0) {
            stop();
            return;
        }
#ifdef Q_OS_WIN
        beeper_->stop();
        beeper_->play(ToneSamples::clamp_frequency(frequency_hz, 44100), duration_ms);
#else
        if (!audio_thread_) {
            audio_thread_ = new QThread(this);
            auto *player = new TonePlayer(this, playing_);
            player->moveToThread(audio_thread_);
            connect(audio_thread_, &QThread::finished, player, &QObject::deleteLater);
            connect(this, &ToneGenerator::play_requested, player, &TonePlayer::play);
            connect(this, &ToneGenerator::stop_requested, player, &TonePlayer::stop);
            connect(this, &ToneGenerator::beep_needed, this, &ToneGenerator::desktop_beep);
            audio_thread_->start();
        }
        playing_->store(true);
        emit play_requested(frequency_hz, duration_ms, QPrivateSignal());
#endif
    } catch (...) {
        desktop_beep();
    }
}

void ToneGenerator::stop()
{
#ifdef Q_OS_WIN
    beeper_->stop();
#else
    playing_->store(false);
    emit stop_requested(QPrivateSignal());
#endif
}

bool ToneGenerator::is_playing() const
{
#ifdef Q_OS_WIN
    return beeper_->is_playing();
#else
    return playing_->load();
#endif
}

void ToneGenerator::desktop_beep()
{
    // Without a fallback the tone is left out.
    if (desktop_beep_)
        desktop_beep_();
}

} // namespace korvane
