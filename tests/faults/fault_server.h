#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace korvane::faults {

// A loopback HTTP server for the answers the shared test server does not
// give: broken heads, heads that never end, bodies of a gigabyte, very long
// request lines, and the IPv6 loopback. Each connection serves one request
// and is closed. Paths:
//   /200 (any query)      200 with a short body; the head of the request may be 2 MB
//   /reset-in-head        part of a head, then a reset
//   /status/TEXT          the status line "HTTP/1.1 " + TEXT (percent-decoded), then a blank line
//   /raw-status           bytes that are no status line at all
//   /http09               a bare body without status line or headers (HTTP/0.9)
//   /endless-headers      a status line, then header lines as fast as they go, never a blank line
//   /dripping-headers     a status line, then one header line every 500 ms, never a blank line
//   /gigabyte             200 with Content-Length 1 GiB and that many bytes
//   /gigabyte-unsized     200 with no length, 1 GiB of body, then close
//   /loop                 301 to itself
//   /redirect?to=URL      302 to URL (percent-decoded)
// Anything else answers 404.
class FaultServer {
public:
    enum class Family { ipv4, ipv6 };
    explicit FaultServer(Family family = Family::ipv4);
    ~FaultServer();
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    bool listening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" or "http://[::1]:<port>", followed by `path`.
    QString url(const QString &path) const;

    // Request targets in order of arrival, and each request's Host header.
    QStringList requests() const;
    QStringList hosts() const;
    // Body bytes the server managed to send for the requests so far.
    qint64 body_bytes_sent() const;
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace korvane::faults
