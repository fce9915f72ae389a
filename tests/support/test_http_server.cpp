#include "tests/support/test_http_server.h"

#include <QByteArray>
#include <QList>

#include "tests/support/socket_compat.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::testing {

namespace {

constexpr std::size_t max_head_bytes = 64 * 1024;
constexpr long long huge_body_bytes = 100LL * 1024 * 1024;
constexpr std::size_t chunk_bytes = 64 * 1024;

// A TCP socket bound to 127.0.0.1 on a port the system picks; -1 on failure.
int bind_loopback(quint16 &port)
{
    const int fd = sock::tcp_socket(AF_INET);
    if (fd < 0)
        return -1;
    const int on = 1;
    sock::set_option(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        sock::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// True when the other end has closed or reset the connection. Used only on
// connections whose request is still counted as in progress.
bool peer_gone(int fd)
{
    char byte = 0;
    const ssize_t n = sock::recv(fd, &byte, 1, sock::peek | sock::dont_wait);
    if (n == 0)
        return true;
    return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

const char *reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

std::string response(int status, const std::string &extra_headers, bool keep_alive)
{
    const bool has_body = status != 204 && status != 304;
    const std::string body = has_body ? "status " + std::to_string(status) + "\n" : "";
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    text += extra_headers;
    if (has_body)
        text +=
            "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (!keep_alive)
        text += "Connection: close\r\n";
    return text + "\r\n" + body;
}

} // namespace

struct TestHttpServer::State {
    struct Connection {
        int fd = -1;
        bool busy = false; // a request of it is in progress
        bool done = false; // its thread has nothing left to do
        std::thread thread;
    };

    int listener = -1;
    int wake[2] = {-1, -1}; // readable once the server shuts down
    quint16 port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    std::list<std::unique_ptr<Connection>> connections;
    QStringList requests;
    QList<QStringList> heads;
    int in_progress = 0;
    int peak = 0;
    int accepted = 0;

    enum class Wait { ready, stop };

    Wait wait_for(int fd, short events)
    {
        sock::pollfd fds[2] = {sock::watch(fd, events), sock::watch(wake[0], POLLIN)};
        for (;;) {
            const int n = sock::poll(fds, 2, -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || fds[1].revents != 0)
                return Wait::stop;
            if (fds[0].revents != 0)
                return Wait::ready;
        }
    }

    // Appends what arrives; false once the peer has closed, on error, or at shutdown.
    bool read_more(int fd, std::string &buffer)
    {
        for (;;) {
            if (wait_for(fd, POLLIN) == Wait::stop)
                return false;
            char data[16 * 1024];
            const ssize_t n = sock::recv(fd, data, sizeof data, sock::dont_wait);
            if (n > 0) {
                buffer.append(data, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
        }
    }

    bool write_all(int fd, const std::string &data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            if (wait_for(fd, POLLOUT) == Wait::stop)
                return false;
            const ssize_t n =
                sock::send(fd, data.data() + sent, data.size() - sent, sock::dont_wait);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Holds the connection open, reading and dropping whatever comes, until
    // the client gives up or the server shuts down.
    void wait_for_close(int fd)
    {
        std::string scratch;
        while (read_more(fd, scratch))
            scratch.clear();
    }

    // Caller holds the mutex. A client that has given up on a request that
    // was never answered no longer has it in progress, even if the thread
    // serving it has not noticed yet.
    void forget_abandoned_requests()
    {
        for (const auto &c : connections) {
            if (c->busy && c->fd >= 0 && peer_gone(c->fd)) {
                c->busy = false;
                --in_progress;
            }
        }
    }

    void begin_request(Connection *c, const QString &target, const QStringList &head)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        forget_abandoned_requests();
        requests.append(target);
        heads.append(head);
        c->busy = true;
        ++in_progress;
        peak = std::max(peak, in_progress);
    }

    // Called before the last bytes of a response are written: a client that
    // has them may send its next request at once.
    void end_request(Connection *c)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (c->busy) {
            c->busy = false;
            --in_progress;
        }
    }

    void finish(Connection *c)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (c->busy) {
            c->busy = false;
            --in_progress;
        }
        sock::close(c->fd);
        c->fd = -1;
        c->done = true;
    }

    bool simple(Connection *c, int status, const std::string &extra, bool keep_alive)
    {
        const std::string text = response(status, extra, keep_alive);
        end_request(c);
        return write_all(c->fd, text) && keep_alive;
    }

    // Answers one request; false when the connection is to be closed.
    bool respond(Connection *c, const QByteArray &target, bool keep_alive)
    {
        const int fd = c->fd;
        const int mark = target.indexOf('?');
        const QByteArray path = mark < 0 ? target : target.left(mark);
        const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);

        if (path == "/200" || path == "/204" || path == "/304" || path == "/404" || path == "/503")
            return simple(c, path.mid(1).toInt(), "", keep_alive);
        if (path.startsWith("/status/")) {
            bool ok = false;
            const int status = path.mid(8).toInt(&ok);
            if (ok && status >= 200 && status <= 999)
                return simple(c, status, "", keep_alive);
            return simple(c, 404, "", keep_alive);
        }
        if (path == "/301")
            return simple(c, 301, "Location: /200\r\n", keep_alive);
        if (path == "/loop")
            return simple(c, 301, "Location: /loop\r\n", keep_alive);
        if (path == "/301-no-location")
            return simple(c, 301, "", keep_alive);
        if (path == "/redirect") {
            QByteArray to;
            for (const QByteArray &pair : query.split('&')) {
                if (pair.startsWith("to="))
                    to = QByteArray::fromPercentEncoding(pair.mid(3));
            }
            return simple(c, 302, "Location: " + to.toStdString() + "\r\n", keep_alive);
        }
        if (path.startsWith("/chain/")) {
            bool ok = false;
            const int left = path.mid(7).toInt(&ok);
            if (!ok || left < 0)
                return simple(c, 404, "", keep_alive);
            if (left == 0)
                return simple(c, 200, "", keep_alive);
            return simple(c, 302, "Location: /chain/" + std::to_string(left - 1) + "\r\n",
                          keep_alive);
        }
        if (path == "/hang") {
            wait_for_close(fd);
            return false;
        }
        if (path == "/headers-stall") {
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Cut-Sh"))
                wait_for_close(fd);
            return false;
        }
        if (path == "/body-stall") {
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Content-Length: 1000\r\n\r\n"))
                wait_for_close(fd);
            return false;
        }
        if (path == "/body-reset") {
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Content-Length: 100000\r\n\r\n" +
                                  std::string(1000, 'x'))) {
                // Give the client time to take the head, then reset.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                sock::reset_on_close(fd);
            }
            return false;
        }
        if (path == "/huge") {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: " +
                               std::to_string(huge_body_bytes) + "\r\n";
            if (!keep_alive)
                head += "Connection: close\r\n";
            if (!write_all(fd, head + "\r\n"))
                return false;
            const std::string chunk(chunk_bytes, 'x');
            for (long long left = huge_body_bytes; left > 0;) {
                const long long size = std::min<long long>(left, chunk_bytes);
                left -= size;
                if (left == 0)
                    end_request(c);
                if (!write_all(fd, chunk.substr(0, static_cast<std::size_t>(size))))
                    return false;
            }
            return keep_alive;
        }
        if (path == "/endless") {
            if (!write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n"))
                return false;
            char size_line[32];
            std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk_bytes);
            const std::string chunk = size_line + std::string(chunk_bytes, 'x') + "\r\n";
            while (write_all(fd, chunk)) {
            }
            return false;
        }
        if (path == "/garbage") {
            end_request(c);
            write_all(fd, "this is not an HTTP response\r\n\r\n");
            return false;
        }
        return simple(c, 404, "", keep_alive);
    }

    void serve(Connection *c)
    {
        std::string buffer;
        for (;;) {
            std::size_t end = 0;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                if (buffer.size() > max_head_bytes || !read_more(c->fd, buffer)) {
                    finish(c);
                    return;
                }
            }
            const QByteArray head = QByteArray::fromStdString(buffer.substr(0, end));
            buffer.erase(0, end + 4);

            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
            const QByteArray target = request_line.value(1);
            const QByteArray version = request_line.value(2);
            QStringList head_lines;
            long long body_length = 0;
            QByteArray connection;
            for (int i = 0; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                head_lines.append(QString::fromLatin1(line));
                const int colon = line.indexOf(':');
                if (i == 0 || colon < 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    body_length = value.toLongLong();
                else if (name == "connection")
                    connection = value.toLower();
            }
            while (static_cast<long long>(buffer.size()) < body_length) {
                if (!read_more(c->fd, buffer)) {
                    finish(c);
                    return;
                }
            }
            buffer.erase(0, static_cast<std::size_t>(std::max(0LL, body_length)));

            const bool keep_alive =
                version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
            begin_request(c, QString::fromLatin1(target), head_lines);
            if (!respond(c, target, keep_alive)) {
                finish(c);
                return;
            }
        }
    }

    void reap_finished()
    {
        std::list<std::unique_ptr<Connection>> finished;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (auto it = connections.begin(); it != connections.end();) {
                if ((*it)->done) {
                    finished.push_back(std::move(*it));
                    it = connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto &c : finished)
            c->thread.join();
    }

    void accept_loop()
    {
        for (;;) {
            if (wait_for(listener, POLLIN) == Wait::stop)
                return;
            const int fd = sock::accept(listener);
            if (fd < 0)
                continue;
            reap_finished();
            const std::lock_guard<std::mutex> lock(mutex);
            ++accepted;
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            Connection *raw = connection.get();
            connections.push_back(std::move(connection));
            raw->thread = std::thread(&State::serve, this, raw);
        }
    }
};

TestHttpServer::TestHttpServer()
    : state_(std::make_unique<State>())
{
    state_->listener = bind_loopback(state_->port);
    if (state_->listener < 0 || ::listen(state_->listener, 64) != 0 ||
        !sock::wake_pair(state_->wake))
        qFatal("test HTTP server: cannot listen on 127.0.0.1");
    state_->acceptor = std::thread(&State::accept_loop, state_.get());
}

TestHttpServer::~TestHttpServer()
{
    sock::wake(state_->wake[1]);
    state_->acceptor.join();
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        for (const auto &c : state_->connections) {
            if (c->fd >= 0)
                sock::shutdown_both(c->fd);
        }
    }
    // Nothing adds to the list any more; each thread sees the wake pipe.
    for (const auto &c : state_->connections)
        c->thread.join();
    sock::close(state_->listener);
    sock::close_wake_pair(state_->wake);
}

quint16 TestHttpServer::port() const
{
    return state_->port;
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(state_->port) + path;
}

QStringList TestHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    // A deep copy while locked: a shared one would be written to by the
    // server's threads when they append.
    QStringList copy = state_->requests;
    copy.detach();
    return copy;
}

QList<QStringList> TestHttpServer::request_heads() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    QList<QStringList> copy;
    for (const QStringList &head : state_->heads) {
        QStringList own = head;
        own.detach();
        copy.append(own);
    }
    return copy;
}

int TestHttpServer::max_concurrent() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->peak;
}

int TestHttpServer::connections() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->accepted;
}

void TestHttpServer::clear()
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->forget_abandoned_requests();
    state_->requests.clear();
    state_->heads.clear();
    state_->peak = state_->in_progress;
    state_->accepted = 0;
}

quint16 refused_port()
{
    quint16 port = 0;
    const int fd = bind_loopback(port);
    if (fd < 0)
        qFatal("refused_port: cannot bind a loopback socket");
    sock::close(fd);
    return port;
}

} // namespace korvane::testing
