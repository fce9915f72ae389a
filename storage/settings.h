#pragma once

#include "ui/text_format.h"

#include <QtGlobal>

namespace korvane::store {

// The user's settings as they are stored; the member initialisers are the
// built-in values, the only place they are written.
struct Settings {
    qint64 beep_duration = 10;
    qint64 beep_frequency = 1000;
    qint64 interval_minutes = 15;
    qint64 timeout_seconds = 10;
    bool sound_enabled = true;
};

// The countdown between sweeps, in seconds, for an interval in minutes.
inline qint64 interval_seconds(qint64 interval_minutes)
{
    return text::saturating_multiply(interval_minutes, 60);
}

// How long the tone plays, in milliseconds, for a beep duration in seconds.
inline qint64 beep_milliseconds(qint64 beep_duration)
{
    return text::saturating_multiply(beep_duration, 1000);
}

} // namespace korvane::store
