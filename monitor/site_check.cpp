#include "monitor/site_check.h"

namespace korvane {

QString user_agent() { return QStringLiteral("Korvane/" KORVANE_VERSION); }

CheckResult check_sites(const QStringList &urls, qint64, const std::atomic<bool> *)
{
    return {{}, urls}; // STUB: to be replaced by the libcurl sweep
}

} // namespace korvane
