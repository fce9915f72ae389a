#pragma once

// How much the tone's audio output is asked to hold. Qt 5's PulseAudio output
// writes whatever the stream has room for; Qt 6's (6.4) pulls from a pull-mode
// source only in whole 20 ms periods, and only while a whole period fits in
// the room the server leaves. The server trims the requested target to about
// three quarters and starts the stream only once its pre-buffer, about two
// thirds of that target, is filled: below three periods asked for, one period
// goes in, the next never fits, and the stream never starts.

#include <QAudioFormat>

namespace korvane::compat {

// The buffer size in bytes to ask the output for when it should hold about
// `wanted_ms` of `format`: more where the toolkit's output would never start.
int audio_buffer_bytes(const QAudioFormat &format, int wanted_ms);

} // namespace korvane::compat
