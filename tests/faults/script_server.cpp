/*
 * Serves scripted HTTP/1.1 answers on the IPv4 loopback, with one acceptor thread and one thread
 * per connection. The acceptor starts a worker for each socket; the worker collects a request
 * head, asks the script for a Reply, logs it and carries it out, looping while the connection is
 * kept alive. One mutex guards the log, the connection count, the worker list and the open
 * sockets, and the script runs under it too. The wake pair ends the threads' waits at shutdown,
 * when the acceptor must be joined before the workers.
 */
#include "tests/faults/script_server.h"

#include "tests/faults/server_socket.h"
#include "tests/support/socket_compat.h"

#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::faults {

namespace sock = korvane::testing::sock;

namespace {

using Clock = std::chrono::steady_clock;

// Tested before each read, so the buffer can pass it by up to one 8 KiB read before the connection
// is closed.
constexpr std::size_t max_head_bytes = 64 * 1024;

// A closed client end wakes the wait (Windows' poll reports it as readable).
#ifdef POLLRDHUP
constexpr short peer_closed = POLLRDHUP;
#else
constexpr short peer_closed = 0;
#endif

// In HTTP, 1xx, 204 and 304 answers carry no body, so "204 No Content" gives false and "200 OK"
// true.
bool has_body(const QByteArray &status)
{
    return !status.startsWith('1') && !status.startsWith("204") && !status.startsWith("304");
}

} // namespace

struct ScriptServer::State {
    Script script;
    int listener = -1;
    int wake[2] = {-1, -1};
    quint16 port = 0;
    Clock::time_point started = Clock::now();
    std::thread acceptor;

    mutable std::mutex mutex;
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    // A list keeps each Worker at one address while others come and go; the worker's thread holds
    // a pointer to its own.
    std::list<Worker> workers;
    std::list<int> open_fds;
    QList<Served> served;
    int connections = 0;

    Wait wait_for(int fd, short events, int timeout_ms)
    {
        return wait_on(fd, events, wake[0], timeout_ms);
    }

    bool write_all(int fd, const std::string &text)
    {
        return send_all(fd, text.data(), text.size(), wake[0]);
    }

    // Waits `ms` (-1: for ever) unless the client closes its end first;
    // false when it has (or the server shuts down).
    bool client_stays(int fd, int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = -1;
            if (ms >= 0) {
                left =
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                            .count());
                // With a delay of 0 this returns on the first pass, without looking at the client.
                if (left <= 0)
                    return true;
            }
            const Wait waited = wait_for(fd, POLLIN | peer_closed, left);
            if (waited == Wait::gone)
                return false;
            if (waited == Wait::timeout)
                return true;
            char byte = 0;
            // Peeking leaves the byte in the socket for serve() to read as part of the next
            // request; 0 means the client closed its end.
            const ssize_t n = sock::recv(fd, &byte, 1, sock::peek | sock::dont_wait);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
            // The unread byte makes the next poll return at once, so the pause keeps the loop from
            // spinning.
            if (n > 0) {
                // More bytes before the answer: nothing to do with them yet.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    qint64 now_ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started)
            .count();
    }

    void finish(int index, bool answered, bool client_gone)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // clear() may have emptied the log since the index was handed out.
        if (index < served.size()) {
            served[index].answered = answered;
            served[index].client_gone = client_gone;
        }
    }

    static std::string answer_text(const Reply &reply)
    {
        std::string text =
            "HTTP/1.1 " + reply.status.toStdString() + "\r\n" + reply.headers.toStdString();
        if (reply.close)
            text += "Connection: close\r\n";
        if (has_body(reply.status))
            return text + "Content-Type: text/plain\r\nContent-Length: 3\r\n\r\nok\n";
        return text + "\r\n";
    }

    void serve_and_mark(int fd, int connection, Worker *self)
    {
        serve(fd, connection);
        const std::lock_guard<std::mutex> lock(mutex);
        self->done = true;
    }

    // Joins the connections that have ended, so that a long run does not
    // keep a thread for every connection it ever had.
    void reap()
    {
        std::list<Worker> ended;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (auto it = workers.begin(); it != workers.end();) {
                // Taken before the splice, which moves the node into the other list, where
                // stepping on would lead out of workers.
                const auto next = std::next(it);
                if (it->done)
                    ended.splice(ended.end(), workers, it);
                it = next;
            }
        }
        for (Worker &worker : ended)
            worker.thread.join();
    }

    void serve(int fd, int connection)
    {
        std::string buffer;
        int idle_close_ms = -1;
        for (int on_connection = 1;; ++on_connection) {
            std::size_t end = std::string::npos;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                // The idle limit counts only between requests: with idle_close_ms 50, a connection
                // silent for 50 ms after an answer is closed, but once part of a head has come the
                // wait has no limit.
                const Wait waited = wait_for(fd, POLLIN, buffer.empty() ? idle_close_ms : -1);
                if (waited != Wait::ready || buffer.size() > max_head_bytes)
                    return close_fd(fd);
                char data[8 * 1024];
                const ssize_t n = sock::recv(fd, data, sizeof data, sock::dont_wait);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    return close_fd(fd);
                if (n > 0)
                    buffer.append(data, static_cast<std::size_t>(n));
            }
            const QByteArray line =
                QByteArray::fromStdString(buffer.substr(0, buffer.find("\r\n")));
            // Bytes after the blank line stay as the start of the next request, so a request body
            // would be taken for a head.
            buffer.erase(0, end + 4);
            Served request;
            request.target = line.split(' ').value(1);
            request.connection = connection;
            request.on_connection = on_connection;
            request.read_at_ms = now_ms();
            int index = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // The script must not call served(), connections() or clear(): the mutex is
                // already held and is not recursive.
                request.reply = script(request.target, request);
                index = int(served.size());
                served.append(request);
            }
            const Reply &reply = request.reply;
            switch (reply.kind) {
            case Reply::Kind::drop:
                return close_fd(fd);
            case Reply::Kind::reset: {
                sock::reset_on_close(fd);
                return close_fd(fd);
            }
            case Reply::Kind::silence:
                client_stays(fd, -1);
                // The wait has no time limit, so it ends by the client closing or by shutdown;
                // both are logged as client_gone.
                finish(index, false, true);
                return close_fd(fd);
            case Reply::Kind::answer:
                break;
            }
            if (!client_stays(fd, reply.delay_ms)) {
                finish(index, false, true);
                return close_fd(fd);
            }
            // Marked before the write: the client may act on the answer (and
            // the test read the log) before write_all has returned.
            finish(index, true, false);
            const bool answered = write_all(fd, answer_text(reply));
            if (!answered)
                finish(index, false, false);
            if (!answered || reply.close)
                return close_fd(fd);
            idle_close_ms = reply.idle_close_ms;
        }
    }

    void close_fd(int fd)
    {
        // Removed and closed under one lock, so stop_serving() cannot shut down a number that was
        // closed and given to another socket.
        const std::lock_guard<std::mutex> lock(mutex);
        open_fds.remove(fd);
        sock::close(fd);
    }

    void accept_loop()
    {
        for (;;) {
            if (wait_for(listener, POLLIN, -1) != Wait::ready)
                return;
            const int fd = sock::accept(listener);
            reap();
            if (fd < 0)
                continue;
            const std::lock_guard<std::mutex> lock(mutex);
            open_fds.push_back(fd);
            Worker &worker = workers.emplace_back();
            worker.thread = std::thread(&State::serve_and_mark, this, fd, ++connections, &worker);
        }
    }

    bool bind_listener()
    {
        listener = listen_loopback(port, 128);
        return listener >= 0;
    }
};

ScriptServer::ScriptServer(Script script)
    : state_(std::make_unique<State>())
{
    state_->script = std::move(script);
    if (!sock::wake_pair(state_->wake) || !state_->bind_listener())
        qFatal("script server: cannot listen on the loopback");
    // Started last, since the new thread uses the listener and the wake pair at once and without a
    // lock.
    state_->acceptor = std::thread(&State::accept_loop, state_.get());
}

ScriptServer::~ScriptServer()
{
    stop_serving(state_->wake, state_->acceptor, state_->mutex, state_->open_fds);
    // Joined without the lock, since each worker needs it in close_fd(); the list is stable
    // because the acceptor has ended.
    for (State::Worker &worker : state_->workers)
        worker.thread.join();
    sock::close(state_->listener);
    sock::close_wake_pair(state_->wake);
}

quint16 ScriptServer::port() const
{
    return state_->port;
}

QString ScriptServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(state_->port) + path;
}

QList<Served> ScriptServer::served() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->served;
}

int ScriptServer::connections() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->connections;
}

void ScriptServer::clear()
{
    // The connection count is kept, so the numbers go on rising: after 3 connections the next is
    // still 4.
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->served.clear();
}

} // namespace korvane::faults
