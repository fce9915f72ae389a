#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace korvane::testing {

// What a scripted server does with one request it has read.
struct Reply {
    enum class Kind {
        answer,  // after `delay_ms`, the status line, the headers and a short body
        silence, // nothing, until the client goes away
        reset,   // a reset instead of an answer
        drop,    // the connection closed without a word, as a kept-alive one dies
    };
    Kind kind = Kind::answer;
    int delay_ms = 0;
    QByteArray status = "200 OK";
    QByteArray headers; // extra header lines, each ending in CRLF
    // Before the answer (and before `delay_ms`), `interim_count` interim heads:
    // each after a wait of `interim_every_ms`, "HTTP/1.1 " + `interim` and a
    // blank line.
    QByteArray interim = "100 Continue";
    int interim_count = 0;
    int interim_every_ms = 0;
    // "Connection: close" is sent and the connection closed after the answer.
    bool close = false;
    // A kept-alive connection is closed, without a word, once it has been idle
    // this long after the answer; -1 keeps it until the client closes it.
    int idle_close_ms = -1;
    // Free for the script: what it meant by this reply.
    int tag = 0;
    int group = 0;
};

// One request as the server saw it and, for a scripted server, what became
// of the reply.
struct Served {
    QByteArray target;
    QStringList head;      // the request line and the header lines
    int connection = 0;    // counts from 1 in order of accept
    int on_connection = 0; // the request's place on its connection, from 1
    qint64 read_at_ms = 0; // since the server started
    Reply reply;
    bool answered = false; // the whole answer was written
};

// A small HTTP/1.1 server on the loopback (a free port) running on threads
// of its own, for the tests only. Keep-alive is honoured, and a request head
// may be 2 MB. Paths it serves:
//   /200 /204 /304 /404 /503 /status/NNN   that status, a short body (any query)
//   /301                                    301 to /200
//   /loop                                   301 to itself, for ever
//   /301-no-location                        301 without a Location header
//   /redirect?to=URL                        302 to URL (percent-decoded; e.g. ftp:// or file://)
//   /chain/N                                N redirects (302 to /chain/N-1), then 200 at /chain/0
//   /hang                                   reads the request, never answers
//   /interim?code=C&every=MS&count=N&then=S N interim heads "HTTP/1.1 C" and a blank line,
//                                           one every MS ms, then status S; without count
//                                           and then, interim heads for ever
// and then closes the connection:
//   /headers-stall                          a status line and part of the headers, then nothing
//   /reset-in-head                          part of a head, then a reset
//   /status-line/TEXT                       the status line "HTTP/1.1 " + TEXT (percent-decoded)
//   /raw-status                             bytes that are no status line at all
//   /http09                                 a bare body without status line or headers (HTTP/0.9)
//   /garbage                                a few bytes that are not HTTP
//   /endless-headers                        header lines as fast as they go, never a blank line
//   /dripping-headers                       one header line every 500 ms, never a blank line
//   /body-stall                             complete 200 headers, then a body that never comes
//   /body-reset                             complete 200 headers, part of the body, then a reset
//   /huge                                   200 with a 100 MB body (kept alive after it)
//   /gigabyte                               200 with Content-Length 1 GiB and that many bytes
//   /gigabyte-unsized                       200 with no length, 1 GiB of body
//   /endless                                200 with a body that never ends
// Every other path answers 404.
//
// A server made with a script answers every request as the script says
// instead, for faults that depend on timing and on kept-alive connections.
// The script runs on the server's threads, one call at a time.
class TestHttpServer {
public:
    enum class Family { ipv4, ipv6 };
    using Script = std::function<Reply(const QByteArray &target, const Served &request)>;

    explicit TestHttpServer(Family family = Family::ipv4);
    explicit TestHttpServer(Script script);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    // False only when the IPv6 loopback is missing; an IPv4 server that
    // cannot listen ends the test.
    bool listening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" or "http://[::1]:<port>", followed by `path`.
    QString url(const QString &path) const;

    // Request targets (query included) in order of arrival.
    QStringList requests() const;
    // The request line and header lines of each request, in order of arrival.
    QList<QStringList> request_heads() const;
    // Each request's Host header, in order of arrival.
    QStringList hosts() const;
    // Every request, in order of arrival (answered or not yet).
    QList<Served> served() const;
    // The most requests that were in progress at the same moment.
    int max_concurrent() const;
    // Connections accepted so far.
    int connections() const;
    // Body bytes the server managed to send of its big bodies (/huge,
    // /gigabyte, /gigabyte-unsized).
    qint64 body_bytes_sent() const;
    // Forgets the requests, connections and bytes counted so far.
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A loopback port on which nothing listens, for "connection refused".
quint16 refused_port(TestHttpServer::Family family = TestHttpServer::Family::ipv4);

} // namespace korvane::testing
