/*
 * Alternates a sweep of the sites with a wait cut into slices, so clearing `running` ends the wait
 * within about one slice.
 */
#include "monitor/korvane_thread.h"

#include "monitor/site_check.h"

#include <limits>

KorvaneThread::KorvaneThread(const QStringList &websites, qint64 interval_minutes,
                             qint64 timeout_seconds, QObject *parent)
    : QThread(parent)
    , websites(websites)
    , interval_minutes(interval_minutes)
    , timeout_seconds(timeout_seconds)
{
}

qint64 KorvaneThread::wait_slices(qint64 interval_minutes)
{
    constexpr qint64 per_minute = 60 * 1000 / slice_ms;
    if (interval_minutes <= 0)
        return 1;
    // Checked first because the product could overflow; 5 minutes give 5 * 600 = 3000 slices.
    if (interval_minutes > std::numeric_limits<qint64>::max() / per_minute)
        return std::numeric_limits<qint64>::max();
    return interval_minutes * per_minute;
}

void KorvaneThread::stop()
{
    running = false;
    wait();
}

void KorvaneThread::run()
{
    const qint64 slices = wait_slices(interval_minutes);
    while (running) {
        if (!paused) {
            const korvane::CheckResult result =
                korvane::check_sites(websites, timeout_seconds, &abandoned);
            // A sweep cut short lists the skipped sites as unavailable, so it is not reported.
            if (abandoned)
                return;
            emit status_updated(result.available, result.unavailable);
        }
        // Runs while paused too, so resuming takes effect at the next round.
        for (qint64 i = 0; i < slices; ++i) {
            if (!running)
                return;
            msleep(slice_ms);
        }
    }
}
