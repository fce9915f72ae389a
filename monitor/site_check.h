#pragma once

#include <QStringList>

#include <atomic>
#include <chrono>

namespace korvane {

// The outcome of one sweep: every checked URL is in exactly one list, each
// list in the order the URLs were checked.
struct CheckResult {
    QStringList available;
    QStringList unavailable;
};

// Requests each URL once, strictly one after another, and splits them by the
// final status (200 to 399 is available; any other status or any failure is
// unavailable). `timeout_seconds` bounds the connection attempt and every wait
// for data; zero or less makes every URL unavailable without a request.
// When `cancel` is given and becomes true, the request under way is abandoned
// and the remaining URLs are reported unavailable without a request.
CheckResult check_sites(const QStringList &urls, qint64 timeout_seconds,
                        const std::atomic<bool> *cancel = nullptr);
// The same with a timeout finer than a second.
CheckResult check_sites(const QStringList &urls, std::chrono::milliseconds timeout,
                        const std::atomic<bool> *cancel = nullptr);

// The User-Agent sent with every request.
QString user_agent();

// The TLS options (CURLOPT_SSL_OPTIONS) every request carries.
long tls_options();

} // namespace korvane
