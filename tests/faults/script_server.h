#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace korvane::faults {

// What the script server does with one request it has read.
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
    // "Connection: close" is sent and the connection closed after the answer.
    bool close = false;
    // A kept-alive connection is closed, without a word, once it has been idle
    // this long after the answer; -1 keeps it until the client closes it.
    int idle_close_ms = -1;
    // Free for the script: what it meant by this reply.
    int tag = 0;
    int group = 0;
};

// One request as the server saw it and what became of the reply.
struct Served {
    QByteArray target;
    int connection = 0;    // counts from 1 in order of accept
    int on_connection = 0; // the request's place on its connection, from 1
    qint64 read_at_ms = 0; // since the server started
    Reply reply;
    bool answered = false;    // the whole answer was written
    bool client_gone = false; // the client closed before the answer was due
};

// A loopback HTTP/1.1 server whose every reply is chosen by a script, for
// the sweep's faults that depend on timing and on kept-alive connections.
// The script runs on the server's threads, one call at a time.
class ScriptServer {
public:
    using Script = std::function<Reply(const QByteArray &target, const Served &request)>;
    explicit ScriptServer(Script script);
    ~ScriptServer();
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString &path) const;
    // Every request so far, in order of arrival (answered or not yet).
    QList<Served> served() const;
    int connections() const;
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace korvane::faults
