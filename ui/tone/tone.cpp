#include "ui/tone/tone.h"

#include <QAudioFormat>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIODevice>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#ifdef Q_OS_WIN
#include "ui/tone/system_beep.h"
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

ToneSamples::ToneSamples(qint64 frequency_hz, qint64 duration_ms, int sample_rate)
    : frequency_(clamp_frequency(frequency_hz, sample_rate))
    , sample_rate_(std::max(sample_rate, 0))
    , total_frames_(frames_for(duration_ms, sample_rate))
    // A tone shorter than two fades fades in over its first half and out
    // over its second.
    , fade_frames_(std::min<qint64>(qint64(sample_rate_) * fade_ms / 1000, total_frames_ / 2))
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

#ifndef Q_OS_WIN
namespace {

// What the audio output pulls from: the tone's samples made as they are read,
// then a stretch of silence so that the output's own buffer has played the
// tone's fade-out before the output reports that it ran dry.
class ToneDevice : public QIODevice {
public:
    ToneDevice(const ToneSamples &samples, qint64 tail_frames, QObject *parent)
        : QIODevice(parent)
        , samples_(samples)
        , tail_frames_(tail_frames)
    {
    }

    bool isSequential() const override { return true; }
    bool exhausted() const { return samples_.at_end() && tail_frames_ <= 0; }
    bool atEnd() const override { return exhausted() && QIODevice::atEnd(); }

    // Raised once the output's buffer size is known.
    void ensure_tail(qint64 frames) { tail_frames_ = std::max(tail_frames_, frames); }

    qint64 bytesAvailable() const override
    {
        const qint64 frames = samples_.total_frames() - samples_.position();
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
            qint64 got = samples_.read(chunk, want);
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

    ToneSamples samples_;
    qint64 tail_frames_;
};

constexpr int tail_ms = 300;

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

} // namespace
#endif

ToneGenerator::ToneGenerator(QObject *parent)
    : QObject(parent)
#ifdef Q_OS_WIN
    , beeper_(std::make_unique<SystemBeep>())
#endif
{
}

ToneGenerator::~ToneGenerator()
{
    stop();
}

void ToneGenerator::play(qint64 frequency_hz, qint64 duration_ms)
{
    // Called from the result handler: nothing may escape from here.
    try {
        stop();
        if (duration_ms <= 0)
            return;

#ifdef Q_OS_WIN
        beeper_->play(ToneSamples::clamp_frequency(frequency_hz, 44100), duration_ms);
#else
        const compat::AudioDevice device = compat::default_audio_output();
        if (device.isNull()) {
            desktop_beep();
            return;
        }
        const QAudioFormat format = playable_format(device);
        if (!format.isValid()) {
            desktop_beep();
            return;
        }

        const ToneSamples samples(frequency_hz, duration_ms, format.sampleRate());
        const qint64 tail = qint64(format.sampleRate()) * tail_ms / 1000;
        // The output first, so that it is also deleted first as a child.
        auto *output = new compat::AudioSink(device, format, this);
        auto *source = new ToneDevice(samples, tail, this);
        output_ = output;
        source_ = source;
        source->open(QIODevice::ReadOnly);

        output->start(source);
        if (output->state() == QAudio::StoppedState || output->error() != QAudio::NoError) {
            release_output(false);
            desktop_beep();
            return;
        }

        connect(output, &compat::AudioSink::stateChanged, this,
                [this, output](QAudio::State state) {
                    if (output != output_)
                        return;
                    const auto *tone = static_cast<ToneDevice *>(source_.data());
                    // Idle before the end is only a late read; the output resumes.
                    const bool finished = state == QAudio::IdleState && tone && tone->exhausted();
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
#endif
    } catch (...) {
        release_output(true);
        desktop_beep();
    }
}

void ToneGenerator::stop()
{
    release_output(false);
#ifdef Q_OS_WIN
    beeper_->stop();
#endif
}

bool ToneGenerator::is_playing() const
{
#ifdef Q_OS_WIN
    return beeper_->is_playing();
#else
    return !output_.isNull();
#endif
}

void ToneGenerator::release_output(bool deferred)
{
    compat::AudioSink *output = output_.data();
    QIODevice *source = source_.data();
    output_ = nullptr;
    source_ = nullptr;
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

void ToneGenerator::desktop_beep()
{
    // The desktop's beep needs a GUI application; without one there is
    // nothing to sound on and the tone is left out.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace korvane
