#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvane::testing {

// A small HTTP/1.1 server on 127.0.0.1 (a free port) running on threads of its
// own, for the tests only. Paths it serves:
//   /200 /204 /304 /404 /503 /status/NNN   that status, a short body
//   /301                                    301 to /200
//   /loop                                   301 to itself, for ever
//   /301-no-location                        301 without a Location header
//   /redirect?to=URL                        302 to URL (e.g. ftp:// or file://)
//   /hang                                   accepts, reads the request, never answers
//   /headers-stall                          a status line and part of the headers, then nothing
//   /body-stall                             complete 200 headers, then a body that never comes
//   /huge                                   200 with a 100 MB body
//   /endless                                200 with a body that never ends
//   /body-reset                             complete 200 headers, part of the body, then a reset
//   /chain/N                                N redirects (302 to /chain/N-1), then 200 at /chain/0
//   /garbage                                a few bytes that are not HTTP, then close
// Every other path answers 404. Keep-alive is honoured.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString &path) const;

    // Paths requested so far (the request target, query included), in order
    // of arrival.
    QStringList requests() const;
    // The request line and header lines of each request, in order of arrival.
    QList<QStringList> request_heads() const;
    // The most requests that were in progress at the same moment.
    int max_concurrent() const;
    // Connections accepted so far.
    int connections() const;
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A loopback port on which nothing listens, for "connection refused".
quint16 refused_port();

} // namespace korvane::testing
