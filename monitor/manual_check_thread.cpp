/*
 * Passes its site list to check_sites once and emits the two resulting lists.
 */
#include "monitor/manual_check_thread.h"

#include "monitor/site_check.h"

ManualCheckThread::ManualCheckThread(const QStringList &websites, qint64 timeout_seconds,
                                     QObject *parent)
    : QThread(parent)
    , websites(websites)
    , timeout_seconds(timeout_seconds)
{
}

void ManualCheckThread::run()
{
    const korvane::CheckResult result = korvane::check_sites(websites, timeout_seconds, &cancelled);
    // Emitted even after cancel(), with the skipped sites listed as unavailable.
    emit check_completed(result.available, result.unavailable);
}
