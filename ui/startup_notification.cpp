/*
 * Formats and parses startup notification ids as plain bytes, keeping no state.
 */
#include "ui/startup_notification.h"

namespace korvane::startup {

QByteArray remove_message(const QByteArray &id)
{
    QByteArray value = id;
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        // Backslashes go first, or those added before quotes would be doubled.
        value.replace('\\', "\\\\").replace('"', "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

uint32_t time_of(const QByteArray &id)
{
    const int at = id.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const qulonglong time = id.mid(at + 5).toULongLong(&ok);
    // Trailing non-digits or a value beyond 32 bits give 0, never a truncated time.
    return ok && time <= 0xFFFFFFFFu ? uint32_t(time) : 0;
}

} // namespace korvane::startup
