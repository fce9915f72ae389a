#pragma once

// The tone's audio output: QAudioOutput with QAudioDeviceInfo in Qt 5,
// QAudioSink with QAudioDevice in Qt 6. Both take the same device, format and
// source, report the same QAudio states and errors.

#include <QAudioFormat>
#include <QList>
#include <QtGlobal>

#if QT_VERSION_MAJOR >= 6
#include <QAudioDevice>
#include <QAudioSink>
#else
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#endif

namespace korvane::compat {

#if QT_VERSION_MAJOR >= 6
using AudioDevice = QAudioDevice;
using AudioSink = QAudioSink;
#else
using AudioDevice = QAudioDeviceInfo;
using AudioSink = QAudioOutput;
#endif

// The desktop's default output; a null device when there is none.
AudioDevice default_audio_output();

// Mono signed 16-bit samples in the machine's byte order, rate not yet set.
QAudioFormat mono_int16_format();

// The sample rates `device` may take, in no particular order.
QList<int> sample_rates(const AudioDevice &device);

} // namespace korvane::compat
