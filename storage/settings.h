#pragma once

#include <QtGlobal>

#include <limits>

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

// a × b, saturated at the limits of qint64: a setting may be any whole number.
inline qint64 saturating_multiply(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return ((a < 0) != (b < 0)) ? std::numeric_limits<qint64>::min()
                                : std::numeric_limits<qint64>::max();
}

// The countdown between sweeps, in seconds, for an interval in minutes.
inline qint64 interval_seconds(qint64 interval_minutes)
{
    return saturating_multiply(interval_minutes, 60);
}

// How long the tone plays, in milliseconds, for a beep duration in seconds.
inline qint64 beep_milliseconds(qint64 beep_duration)
{
    return saturating_multiply(beep_duration, 1000);
}

} // namespace korvane::store
