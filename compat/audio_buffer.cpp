#include "compat/audio_buffer.h"

#include <QtGlobal>

#include <algorithm>

namespace korvane::compat {

int audio_buffer_bytes(const QAudioFormat &format, int wanted_ms)
{
#if QT_VERSION_MAJOR >= 6
    // Three of the output's 20 ms periods: the trimmed target then holds two,
    // enough to fill the pre-buffer.
    constexpr int least_ms = 3 * 20;
    wanted_ms = std::max(wanted_ms, least_ms);
#endif
    return format.bytesForDuration(qint64(wanted_ms) * 1000);
}

} // namespace korvane::compat
