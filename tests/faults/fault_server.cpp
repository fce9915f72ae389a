/*
 * Runs a small HTTP server on the loopback address whose answers are chosen by the request path,
 * many of them broken, endless or huge, so that a client can be tried against them. One thread
 * accepts connections and starts a worker for each; the worker reads the request head, records its
 * target and host, answers and closes. The threads share one State and watch the same wake
 * descriptor, which is how the destructor gets them out of blocking waits before it joins them and
 * frees the sockets.
 */
#include "tests/faults/fault_server.h"
#include "tests/support/socket_compat.h"

#include "tests/faults/server_socket.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::faults {

namespace sock = korvane::testing::sock;

namespace {

// Checked before each read, so a head can exceed this by up to one read of 16 KiB before the
// connection is closed without an answer.
constexpr std::size_t max_head_bytes = 2 * 1024 * 1024;
constexpr long long gigabyte = 1024LL * 1024 * 1024;
constexpr std::size_t chunk_bytes = 64 * 1024;

} // namespace

// The threads hold a plain pointer to this object, so it must outlive all of them; the destructor
// joins the workers before it is freed.
struct FaultServer::State {
    Family family = Family::ipv4;
    int listener = -1;
    // Nothing in State reads from wake[0]: a byte taken out by one thread would hide the shutdown
    // from the others.
    int wake[2] = {-1, -1};
    quint16 port = 0;
    std::thread acceptor;

    // Guards workers, open_fds, requests and hosts. It is not recursive, so close_fd must not be
    // called while it is held.
    mutable std::mutex mutex;
    std::list<std::thread> workers;
    std::list<int> open_fds;
    QStringList requests;
    QStringList hosts;
    // Atomic because the streaming worker adds to it while a test reads it, both without the
    // mutex.
    std::atomic<long long> body_sent{0};

    // False once the server shuts down or the peer is gone.
    bool wait_for(int fd, short events, int timeout_ms = -1)
    {
        return wait_on(fd, events, wake[0], timeout_ms) != Wait::gone;
    }

    bool write_all(int fd, const char *data, std::size_t size)
    {
        return send_all(fd, data, size, wake[0]);
    }

    bool write_all(int fd, const std::string &text)
    {
        return write_all(fd, text.data(), text.size());
    }

    // Sleeps `ms` unless the server shuts down meanwhile; false then.
    bool pause(int ms)
    {
        // The wake descriptor is all that is polled, so 0 means the full time passed, and anything
        // else ends the pause early.
        sock::pollfd fds[1] = {sock::watch(wake[0], POLLIN)};
        return sock::poll(fds, 1, ms) == 0;
    }

    // Sends in chunks of 64 KiB with a shorter last one: a total of 100000 goes out as 65536 and
    // then 34464 bytes. A chunk is counted after it was sent in full, so one that is cut off does
    // not show in body_sent.
    bool stream_body(int fd, long long total)
    {
        const std::string chunk(chunk_bytes, 'x');
        for (long long left = total; left > 0;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<long long>(left, chunk_bytes));
            if (!write_all(fd, chunk.data(), size))
                return false;
            body_sent += static_cast<long long>(size);
            left -= static_cast<long long>(size);
        }
        return true;
    }

    // The extra text must consist of whole header lines, each ending in \r\n, because Content-Type
    // follows it directly. For 200 the body is "status 200\n", which gives a Content-Length of 11.
    static std::string simple(int status, const char *reason, const std::string &extra = {})
    {
        const std::string body = "status " + std::to_string(status) + "\n";
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
               "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    // Decodes after splitting, so an escaped %26 inside a value does not end it. The first match
    // counts, and a missing name gives an empty value.
    static QByteArray query_value(const QByteArray &query, const QByteArray &name)
    {
        for (const QByteArray &pair : query.split('&')) {
            if (pair.startsWith(name + '='))
                return QByteArray::fromPercentEncoding(pair.mid(name.size() + 1));
        }
        return {};
    }

    void respond(int fd, const QByteArray &target)
    {
        // For /redirect?to=%2F200 the mark is at 9, the path is /redirect and the query is
        // to=%2F200, so the answer points to /200.
        const int mark = target.indexOf('?');
        const QByteArray path = mark < 0 ? target : target.left(mark);
        const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);

        if (path == "/200") {
            write_all(fd, simple(200, "OK"));
        } else if (path == "/reset-in-head") {
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/pl")) {
                pause(100); // the client has the first bytes, then the connection is reset
                // This only prepares the reset; it happens when serve closes the descriptor after
                // this method returns.
                sock::reset_on_close(fd);
            }
        } else if (path.startsWith("/status/")) {
            // The rest of the path becomes the status line, so /status/404%20Not%20Found answers
            // "HTTP/1.1 404 Not Found".
            const QByteArray line = QByteArray::fromPercentEncoding(path.mid(8));
            write_all(fd, "HTTP/1.1 " + line.toStdString() +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (path == "/raw-status") {
            write_all(fd, std::string("\x00\x01\xfe\xff binary\r\n\r\n", 14));
        } else if (path == "/http09") {
            write_all(fd, "<html><body>an answer without status line</body></html>\n");
        } else if (path == "/endless-headers") {
            if (!write_all(fd, "HTTP/1.1 200 OK\r\n"))
                return;
            // Has no end of its own: it stops when a write fails because the client left or the
            // server shuts down.
            for (long long i = 0;; ++i) {
                if (!write_all(fd, "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'y') +
                                       "\r\n"))
                    return;
            }
        } else if (path == "/dripping-headers") {
            if (!write_all(fd, "HTTP/1.1 200 OK\r\n"))
                return;
            // A header every half second keeps the connection from falling idle, so a client that
            // limits only the gap between bytes would wait on.
            for (long long i = 0; pause(500); ++i) {
                if (!write_all(fd, "X-Drip-" + std::to_string(i) + ": y\r\n"))
                    return;
            }
        } else if (path == "/gigabyte") {
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Length: " +
                                  std::to_string(gigabyte) + "\r\nConnection: close\r\n\r\n"))
                stream_body(fd, gigabyte);
        } else if (path == "/gigabyte-unsized") {
            // Without a Content-Length, the closing of the connection marks the end of the body.
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                              "Connection: close\r\n\r\n"))
                stream_body(fd, gigabyte);
        } else if (path == "/loop") {
            write_all(fd, simple(301, "Moved Permanently", "Location: /loop\r\n"));
        } else if (path == "/redirect") {
            write_all(fd, simple(302, "Found",
                                 "Location: " + query_value(query, "to").toStdString() + "\r\n"));
        } else {
            write_all(fd, simple(404, "Not Found"));
        }
    }

    void serve(int fd)
    {
        std::string buffer;
        std::size_t end = std::string::npos;
        // A head may arrive in several pieces, so the whole buffer is searched again after each
        // read.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > max_head_bytes || !wait_for(fd, POLLIN))
                return close_fd(fd);
            char data[16 * 1024];
            const ssize_t n = sock::recv(fd, data, sizeof data, sock::dont_wait);
            // Zero means the peer closed before the head was complete. The errors let through here
            // mean that nothing could be read yet, and the loop waits again.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return close_fd(fd);
            if (n > 0)
                buffer.append(data, static_cast<std::size_t>(n));
        }
        const QByteArray head = QByteArray::fromStdString(buffer.substr(0, end));
        const QList<QByteArray> lines = head.split('\n');
        // A request line without a second word gives an empty target, which is answered with 404.
        const QByteArray target = lines.value(0).trimmed().split(' ').value(1);
        QByteArray host;
        for (const QByteArray &raw : lines.mid(1)) {
            const QByteArray line = raw.trimmed();
            if (line.toLower().startsWith("host:"))
                host = line.mid(5).trimmed();
        }
        {
            // Recorded before the answer, so a client that has its response finds the request
            // listed. Both lists grow together, with an empty host where the header is missing, so
            // equal indexes belong to one request. The block releases the lock before respond,
            // which may run for long.
            const std::lock_guard<std::mutex> lock(mutex);
            requests.append(QString::fromLatin1(target));
            hosts.append(QString::fromLatin1(host));
        }
        respond(fd, target);
        close_fd(fd);
    }

    void close_fd(int fd)
    {
        // Removal and close happen under one lock, so open_fds does not keep a number that the
        // system may already have given to another socket.
        const std::lock_guard<std::mutex> lock(mutex);
        open_fds.remove(fd);
        sock::close(fd);
    }

    void accept_loop()
    {
        for (;;) {
            if (!wait_for(listener, POLLIN))
                return;
            // The client may have gone between the wait and this call; that is no reason to stop
            // accepting.
            const int fd = sock::accept(listener);
            if (fd < 0)
                continue;
            const std::lock_guard<std::mutex> lock(mutex);
            open_fds.push_back(fd);
            workers.emplace_back(&State::serve, this, fd);
        }
    }

    bool bind_listener()
    {
        if (family == Family::ipv4) {
            listener = listen_loopback(port, 64);
            return listener >= 0;
        } else {
            listener = sock::tcp_socket(AF_INET6);
            if (listener < 0)
                return false;
            const int on = 1;
            sock::set_option(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sock::set_option(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            // The port stays zero, which lets the system pick a free one; getsockname then reads
            // it back.
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_addr = in6addr_loopback;
            socklen_t length = sizeof address;
            if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
                return false;
            port = ntohs(address.sin6_port);
        }
        return ::listen(listener, 64) == 0;
    }
};

FaultServer::FaultServer(Family family)
    : state_(std::make_unique<State>())
{
    state_->family = family;
    if (!sock::wake_pair(state_->wake))
        qFatal("fault server: no pipe");
    // Done before the acceptor starts, so port and url can be used as soon as the constructor
    // returns. On failure the object still exists, with no thread and with listening() false.
    if (!state_->bind_listener()) {
        if (state_->listener >= 0)
            sock::close(state_->listener);
        state_->listener = -1;
        return;
    }
    state_->acceptor = std::thread(&State::accept_loop, state_.get());
}

FaultServer::~FaultServer()
{
    stop_serving(state_->wake, state_->acceptor, state_->mutex, state_->open_fds);
    // Walked without the mutex, because each worker needs it in close_fd and joining under it
    // would deadlock. This relies on the acceptor having ended, so that no worker is added
    // meanwhile.
    for (std::thread &worker : state_->workers)
        worker.join();
    if (state_->listener >= 0)
        sock::close(state_->listener);
    sock::close_wake_pair(state_->wake);
}

bool FaultServer::listening() const
{
    return state_->listener >= 0;
}

quint16 FaultServer::port() const
{
    return state_->port;
}

QString FaultServer::url(const QString &path) const
{
    const QString host =
        state_->family == Family::ipv4 ? QStringLiteral("127.0.0.1") : QStringLiteral("[::1]");
    // The path is appended after both arg calls, so an escape such as %20 in it is not taken for a
    // placeholder.
    return QStringLiteral("http://%1:%2").arg(host).arg(state_->port) + path;
}

QStringList FaultServer::requests() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

QStringList FaultServer::hosts() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->hosts;
}

qint64 FaultServer::body_bytes_sent() const
{
    return state_->body_sent.load();
}

// A worker that is still streaming goes on adding to the count after this sets it to zero.
void FaultServer::clear()
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->requests.clear();
    state_->hosts.clear();
    state_->body_sent = 0;
}

} // namespace korvane::faults
