// The tone's audio module: the output of Qt Multimedia and what it plays,
// loaded by the tone at its first sound (tone/audio_module.h).

#include "compat/audio_buffer.h"
#include "compat/audio_output.h"
#include "tone/audio_module.h"
#include "tone/tone_mix.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace korvane {

namespace {

constexpr qint64 int64_max = std::numeric_limits<qint64>::max();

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
class TonePlayer : public QObject, public AudioPlayer {
public:
    TonePlayer(std::shared_ptr<std::atomic<bool>> playing, std::function<void()> fallback)
        : playing_(std::move(playing))
        , fallback_(std::move(fallback))
    {
    }
    ~TonePlayer() override { release_output(false); }

    void play(qint64 frequency_hz, qint64 duration_ms) override;
    void stop() override;

private:
    void release_output(bool deferred);
    void desktop_beep();

    std::shared_ptr<std::atomic<bool>> playing_;
    std::function<void()> fallback_;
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
    if (fallback_)
        fallback_();
}

} // namespace

} // namespace korvane

extern "C" Q_DECL_EXPORT korvane::AudioPlayer *
korvane_make_audio_player(std::shared_ptr<std::atomic<bool>> playing,
                          std::function<void()> fallback)
{
    return new korvane::TonePlayer(std::move(playing), std::move(fallback));
}
