/*
 * Implements the audio output calls twice, and the Qt major version picks one set at compile time,
 * so callers use the same three functions. The format from mono_int16_format still needs a rate,
 * which a caller can take from sample_rates.
 */
#include "compat/audio_output.h"

#if QT_VERSION_MAJOR >= 6
#include <QMediaDevices>
#else
#include <QSysInfo>
#endif

namespace korvane::compat {

#if QT_VERSION_MAJOR >= 6

AudioDevice default_audio_output()
{
    return QMediaDevices::defaultAudioOutput();
}

QAudioFormat mono_int16_format()
{
    QAudioFormat format;
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QList<int> sample_rates(const AudioDevice &device)
{
    // Qt 6 gives a range instead of a list: the usual rates within it.
    QList<int> rates;
    // A device that takes 16000 to 48000 yields 16000, 22050, 32000, 44100 and 48000; one whose
    // range holds none of these yields an empty list.
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000}) {
        if (rate >= device.minimumSampleRate() && rate <= device.maximumSampleRate())
            rates.append(rate);
    }
    return rates;
}

#else

AudioDevice default_audio_output()
{
    return QAudioDeviceInfo::defaultOutputDevice();
}

QAudioFormat mono_int16_format()
{
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::Endian(QSysInfo::ByteOrder));
    return format;
}

QList<int> sample_rates(const AudioDevice &device)
{
    return device.supportedSampleRates();
}

#endif

} // namespace korvane::compat
