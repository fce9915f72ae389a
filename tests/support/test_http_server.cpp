/*
 * Serves HTTP on a loopback port with one accepting thread and one thread per connection, giving
 * correct, broken, slow or endless answers. serve() reads a request, begin_request() logs it, and
 * then either the script's reply or the built-in path table decides what is sent and whether the
 * connection stays open. One mutex guards the log, the connection list and the counters, while the
 * streamed byte total is atomic. Socket waits also watch a wake descriptor, so the destructor can
 * end threads that would otherwise wait for ever. A request stops counting as in progress before
 * its last bytes go out, which keeps the measured concurrency honest.
 */
#include "tests/support/test_http_server.h"

#include "tests/support/socket_compat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Room for the fault matrix's URL of 100 kB, and then some.
constexpr std::size_t max_head_bytes = 2 * 1024 * 1024;
constexpr long long huge_body_bytes = 100LL * 1024 * 1024;
// Both big bodies are whole multiples of the chunk size: 1600 chunks for the 100 MiB one, 16384
// for this one.
constexpr long long gigabyte = 1024LL * 1024 * 1024;
constexpr std::size_t chunk_bytes = 64 * 1024;

// A closed client end wakes the wait (Windows' poll reports it as readable).
#ifdef POLLRDHUP
constexpr short peer_closed = POLLRDHUP;
#else
// Zero adds nothing to the poll mask, so the wait is then for readability alone.
constexpr short peer_closed = 0;
#endif

int socket_family(TestHttpServer::Family family)
{
    return family == TestHttpServer::Family::ipv6 ? AF_INET6 : AF_INET;
}

// Tells "try again" from a real failure by errno, so it has to be asked right after the socket
// call. A result of 0, the peer's orderly end, is not transient.
bool transient(ssize_t n)
{
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// True when the other end has closed or reset the connection. Used only on
// connections whose request is still counted as in progress.
bool peer_gone(int fd)
{
    // Peeks, so a byte that belongs to the client's next request stays there for the thread
    // serving the connection.
    char byte = 0;
    const ssize_t n = sock::recv(fd, &byte, 1, sock::peek | sock::dont_wait);
    return n == 0 || (n < 0 && !transient(n));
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

// `extra_headers` goes in as it is, so each line in it must bring its own "\r\n". Statuses 204 and
// 304 end at the blank line, with neither body nor length; 200 carries the 11 bytes "status
// 200\n".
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

// A scripted answer: its status line and headers, and "ok" where a body may be.
std::string scripted_answer(const Reply &reply)
{
    std::string text =
        "HTTP/1.1 " + reply.status.toStdString() + "\r\n" + reply.headers.toStdString();
    if (reply.close)
        text += "Connection: close\r\n";
    // Informational, 204 and 304 answers have no body by the rules of HTTP; sending one would
    // leave stray bytes in front of the next answer.
    const bool has_body = !reply.status.startsWith('1') && !reply.status.startsWith("204") &&
                          !reply.status.startsWith("304");
    if (has_body)
        return text + "Content-Type: text/plain\r\nContent-Length: 3\r\n\r\nok\n";
    return text + "\r\n";
}

// The first pair with the name wins, and "=" is part of the match, so "to" does not find "top=1".
// In "code=103&count=2" the name "count" gives "2". An absent name gives an empty value.
QByteArray query_value(const QByteArray &query, const QByteArray &name)
{
    for (const QByteArray &pair : query.split('&')) {
        if (pair.startsWith(name + '='))
            return QByteArray::fromPercentEncoding(pair.mid(name.size() + 1));
    }
    return {};
}

} // namespace

// Everything the threads share. It lives on the heap behind the server object, and the connection
// threads hold plain pointers into it, so it must outlast them all.
struct TestHttpServer::State {
    struct Connection {
        int fd = -1;
        int number = 0;
        bool busy = false; // a request of it is in progress
        bool done = false; // its thread has nothing left to do
        std::thread thread;
    };
    // What ended a wait: the socket has something to act on, the time ran out, or there is no
    // point in going on.
    enum class Wait { ready, timeout, gone };

    Family family = Family::ipv4;
    // Set before the threads start and not changed afterwards, so serve() may test it without the
    // lock.
    Script script;
    int listener = -1;
    int wake[2] = {-1, -1}; // readable once the server shuts down
    quint16 port = 0;
    Clock::time_point started = Clock::now();
    std::thread acceptor;

    // Guards the connection list with its flags and descriptors, the log, and the counters down to
    // `numbered`. It is not recursive: a method that takes it must not be called with it held.
    mutable std::mutex mutex;
    // Held by pointer, so that the address a thread was given stays valid when its entry is moved
    // to another list for joining.
    std::list<std::unique_ptr<Connection>> connections;
    QList<Served> served;
    // Counts clear(): a request read before one is no longer in `served`.
    int generation = 0;
    // Equals the number of connections whose `busy` is set; the two change together under the
    // mutex.
    int in_progress = 0;
    int peak = 0;
    int accepted = 0;
    // Unlike `accepted`, this is not reset by clear(), so a connection number is not given out
    // twice.
    int numbered = 0;
    // Atomic because stream_body() adds to it without taking the mutex.
    std::atomic<long long> body_sent{0};

    // Waits for `events` on `fd` for at most `timeout_ms` (-1: no limit);
    // gone when the server shuts down or the socket breaks.
    Wait wait_for(int fd, short events, int timeout_ms = -1)
    {
        // The wake end is polled beside the socket. Nothing here reads from it, so a single wake()
        // stays visible to every thread that waits.
        sock::pollfd fds[2] = {sock::watch(fd, events), sock::watch(wake[0], POLLIN)};
        for (;;) {
            const int n = sock::poll(fds, 2, timeout_ms);
            // An interrupted poll starts over with the full timeout.
            if (n < 0 && errno == EINTR)
                continue;
            // Shutdown is checked before the socket, so it wins even when data is waiting too.
            if (n < 0 || fds[1].revents != 0)
                return Wait::gone;
            if (n == 0)
                return Wait::timeout;
            if (fds[0].revents & (POLLERR | POLLNVAL))
                return Wait::gone;
            return Wait::ready;
        }
    }

    // Sleeps `ms` unless the server shuts down meanwhile; false then.
    bool pause(int ms)
    {
        sock::pollfd fds[1] = {sock::watch(wake[0], POLLIN)};
        // Zero means that the time ran out with the wake end still quiet.
        return sock::poll(fds, 1, ms) == 0;
    }

    // Appends what arrives within `timeout_ms` (-1: no limit); false once the
    // peer has closed, on error, on timeout or at shutdown.
    bool read_more(int fd, std::string &buffer, int timeout_ms = -1)
    {
        // Readiness is only a hint: if recv() then finds nothing, the wait begins again.
        for (;;) {
            if (wait_for(fd, POLLIN, timeout_ms) != Wait::ready)
                return false;
            char data[16 * 1024];
            const ssize_t n = sock::recv(fd, data, sizeof data, sock::dont_wait);
            if (n > 0) {
                buffer.append(data, static_cast<std::size_t>(n));
                return true;
            }
            if (!transient(n))
                return false;
        }
    }

    // Writes all of `data`; false when the peer or the server went away first.
    bool write_all(int fd, const char *data, std::size_t size)
    {
        std::size_t sent = 0;
        while (sent < size) {
            if (wait_for(fd, POLLOUT) != Wait::ready)
                return false;
            const ssize_t n = sock::send(fd, data + sent, size - sent, sock::dont_wait);
            if (transient(n))
                continue;
            if (n < 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool write_all(int fd, const std::string &text)
    {
        return write_all(fd, text.data(), text.size());
    }

    // Waits `ms` (-1: for ever) unless the client closes its end first;
    // false when it has (or the server shuts down). Bytes that come before a
    // delayed answer are the client's next request and stay unread; with no
    // answer to come they are dropped.
    bool client_stays(int fd, int ms)
    {
        // The deadline is fixed once, so that early wake-ups do not lengthen the delay. It is not
        // used when `ms` is negative.
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = -1;
            if (ms >= 0) {
                left =
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                            .count());
                // With a wait of 0 this returns at once, without looking at the socket.
                if (left <= 0)
                    return true;
            }
            const Wait waited = wait_for(fd, POLLIN | peer_closed, left);
            if (waited == Wait::gone)
                return false;
            if (waited == Wait::timeout)
                return true;
            char data[4096];
            const ssize_t n = ms < 0 ? sock::recv(fd, data, sizeof data, sock::dont_wait)
                                     : sock::recv(fd, data, 1, sock::peek | sock::dont_wait);
            if (n == 0 || (n < 0 && !transient(n)))
                return false;
            // Bytes left unread keep the socket readable, so poll would return at once each time;
            // the short sleep keeps the loop from spinning.
            if (n > 0 && ms >= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Sends `count` interim heads (-1: until the client goes), each after a
    // wait of `every_ms`; false when the client or the server went away first.
    bool send_interim(int fd, const std::string &status, int count, int every_ms)
    {
        for (int i = 0; count < 0 || i < count; ++i) {
            if (!client_stays(fd, every_ms) || !write_all(fd, "HTTP/1.1 " + status + "\r\n\r\n"))
                return false;
        }
        return true;
    }

    qint64 now_ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started)
            .count();
    }

    // Caller holds the mutex. A client that has given up on a request that
    // was never answered no longer has it in progress, even if the thread
    // serving it has not noticed yet.
    void forget_abandoned_requests()
    {
        for (const auto &c : connections) {
            // Clearing `busy` here keeps end_request() and finish() from taking the same request
            // off the count again. A closed connection has fd -1 and is passed over.
            if (c->busy && c->fd >= 0 && peer_gone(c->fd)) {
                c->busy = false;
                --in_progress;
            }
        }
    }

    // Logs the request, asks the script (if any) for its reply, and counts
    // the request as in progress. Returns where the request stands in the log.
    int begin_request(Connection *c, Served &request, int &generation_seen)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Done before counting: a client that timed out on one request and then sends another has
        // one in progress, not two.
        forget_abandoned_requests();
        // The script runs with the mutex held, so it must not call the server's own locking
        // methods, such as requests(). The request it is asked about is not in the log yet.
        if (script)
            request.reply = script(request.target, request);
        served.append(request);
        c->busy = true;
        ++in_progress;
        peak = std::max(peak, in_progress);
        generation_seen = generation;
        return int(served.size()) - 1;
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

    // An index is good only for the log it came from. If a request was logged at index 3 and
    // clear() ran since, index 3 may now be another request, so a changed generation makes this do
    // nothing.
    void mark(int index, int generation_seen, bool answered)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (generation_seen == generation && index < served.size())
            served[index].answered = answered;
    }

    // The one place where a connection's descriptor is closed. Setting it to -1 under the same
    // lock keeps other threads from peeking at or shutting down a number the system may have
    // reused. `done` lets reap_finished() join the thread.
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

    // Holds the connection open, reading and dropping whatever comes, until
    // the client gives up or the server shuts down.
    void wait_for_close(int fd) { client_stays(fd, -1); }

    // Sends `total` bytes of body; the request ends before the last chunk.
    bool stream_body(Connection *c, long long total)
    {
        const std::string chunk(chunk_bytes, 'x');
        for (long long left = total; left > 0;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<long long>(left, chunk_bytes));
            left -= static_cast<long long>(size);
            // The last chunk is the one that brings `left` to 0: of the 1600 chunks of the 100 MiB
            // body, the request ends before number 1600 is written.
            if (left == 0)
                end_request(c);
            if (!write_all(c->fd, chunk.data(), size))
                return false;
            // Counts only chunks handed over whole; one that was cut off adds nothing.
            body_sent += static_cast<long long>(size);
        }
        return true;
    }

    // Ends the request before writing. The result is true only when the write succeeded and the
    // connection may carry another request.
    bool simple(Connection *c, int status, const std::string &extra, bool keep_alive)
    {
        const std::string text = response(status, extra, keep_alive);
        end_request(c);
        return write_all(c->fd, text) && keep_alive;
    }

    // Answers one request by its path; false when the connection is to be closed.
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
            // Codes below 200 are refused here, because a client would take them as interim and go
            // on waiting for the final answer.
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
        if (path == "/redirect")
            return simple(c, 302, "Location: " + query_value(query, "to").toStdString() + "\r\n",
                          keep_alive);
        if (path.startsWith("/chain/")) {
            bool ok = false;
            // "/chain/2" leads to "/chain/1", then "/chain/0", which answers 200: two redirects
            // and three requests.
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
        if (path == "/interim") {
            bool counted = false;
            const int count = query_value(query, "count").toInt(&counted);
            // Without a readable `count`, interim heads go on until the client leaves. A missing
            // `every` reads as 0, which sends them without a pause.
            if (!send_interim(fd, query_value(query, "code").toStdString(), counted ? count : -1,
                              query_value(query, "every").toInt()))
                return false;
            return simple(c, query_value(query, "then").toInt(), "", keep_alive);
        }
        if (path == "/headers-stall") {
            // Stops in the middle of a header name, with no blank line, so the client never sees a
            // complete head.
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Cut-Sh"))
                wait_for_close(fd);
            return false;
        }
        if (path == "/reset-in-head") {
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/pl")) {
                pause(100); // the client has the first bytes, then the connection is reset
                sock::reset_on_close(fd);
            }
            return false;
        }
        if (path.startsWith("/status-line/")) {
            // The decoded text goes straight after "HTTP/1.1 ", so a test can put any status line
            // there, malformed ones included.
            const QByteArray line = QByteArray::fromPercentEncoding(path.mid(13));
            end_request(c);
            write_all(fd, "HTTP/1.1 " + line.toStdString() +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
        if (path == "/raw-status") {
            end_request(c);
            // The length is given because the text starts with a NUL byte, which would otherwise
            // make an empty string of it.
            write_all(fd, std::string("\x00\x01\xfe\xff binary\r\n\r\n", 14));
            return false;
        }
        if (path == "/http09") {
            end_request(c);
            write_all(fd, "<html><body>an answer without status line</body></html>\n");
            return false;
        }
        if (path == "/garbage") {
            end_request(c);
            write_all(fd, "this is not an HTTP response\r\n\r\n");
            return false;
        }
        if (path == "/endless-headers") {
            if (!write_all(fd, "HTTP/1.1 200 OK\r\n"))
                return false;
            // Ends only when a write fails, that is when the client leaves or the server shuts
            // down. No blank line is sent, so the head never completes.
            for (long long i = 0; write_all(fd, "X-Filler-" + std::to_string(i) + ": " +
                                                    std::string(100, 'y') + "\r\n");
                 ++i) {
            }
            return false;
        }
        if (path == "/dripping-headers") {
            if (!write_all(fd, "HTTP/1.1 200 OK\r\n"))
                return false;
            // One header line every half second: the client keeps getting data but never a whole
            // head. pause() turns false at shutdown.
            for (long long i = 0; pause(500); ++i) {
                if (!write_all(fd, "X-Drip-" + std::to_string(i) + ": y\r\n"))
                    break;
            }
            return false;
        }
        if (path == "/body-stall") {
            // Announces 1000 bytes and sends none of them.
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Content-Length: 1000\r\n\r\n"))
                wait_for_close(fd);
            return false;
        }
        if (path == "/body-reset") {
            // Sends 1000 of the 100000 bytes announced, so the reset falls inside the body.
            if (write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Content-Length: 100000\r\n\r\n" +
                                  std::string(1000, 'x'))) {
                // Give the client time to take the head, then reset.
                pause(100);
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
            return write_all(fd, head + "\r\n") && stream_body(c, huge_body_bytes) && keep_alive;
        }
        // Without a Content-Length the closing of the connection is what marks the end of the
        // body, so neither form keeps it open.
        if (path == "/gigabyte" || path == "/gigabyte-unsized") {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
            if (path == "/gigabyte")
                head += "Content-Length: " + std::to_string(gigabyte) + "\r\n";
            if (write_all(fd, head + "Connection: close\r\n\r\n"))
                stream_body(c, gigabyte);
            return false;
        }
        if (path == "/endless") {
            if (!write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n"))
                return false;
            char size_line[32];
            // The chunk size goes out in hexadecimal, as chunked encoding wants: 65536 becomes
            // "10000". The closing chunk of size zero is never sent, so the body has no end.
            std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk_bytes);
            const std::string chunk = size_line + std::string(chunk_bytes, 'x') + "\r\n";
            while (write_all(fd, chunk)) {
            }
            return false;
        }
        return simple(c, 404, "", keep_alive);
    }

    // Answers one request as the script said; false when the connection is
    // to be closed.
    bool reply_as_scripted(Connection *c, int index, int generation_seen, const Reply &reply)
    {
        const int fd = c->fd;
        switch (reply.kind) {
        // Returning false without writing gives the client an orderly close. For a reset the
        // socket option is set first, and the close in finish() then carries it out.
        case Reply::Kind::drop:
            return false;
        case Reply::Kind::reset:
            sock::reset_on_close(fd);
            return false;
        case Reply::Kind::silence:
            wait_for_close(fd);
            return false;
        case Reply::Kind::answer:
            break;
        }
        // Interim heads come first, then the delay, then the answer. A client that leaves during
        // either gets no answer, and the log keeps the request unmarked.
        if (!send_interim(fd, reply.interim.toStdString(), reply.interim_count,
                          reply.interim_every_ms) ||
            !client_stays(fd, reply.delay_ms))
            return false;
        // Marked before the write: the client may act on the answer (and
        // the test read the log) before write_all has returned.
        mark(index, generation_seen, true);
        end_request(c);
        if (!write_all(fd, scripted_answer(reply))) {
            // Takes the mark back when the answer could not be written whole.
            mark(index, generation_seen, false);
            return false;
        }
        return !reply.close;
    }

    void serve(Connection *c)
    {
        // Kept from one request to the next: bytes read past the end of a request are the start of
        // the following one.
        std::string buffer;
        int idle_close_ms = -1;
        for (int on_connection = 1;; ++on_connection) {
            std::size_t end = 0;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                // The idle limit holds only while nothing of the next request has come; once a
                // head has begun, its rest is waited for without limit. A head that outgrows the
                // maximum closes the connection without an answer.
                if (buffer.size() > max_head_bytes ||
                    !read_more(c->fd, buffer, buffer.empty() ? idle_close_ms : -1)) {
                    finish(c);
                    return;
                }
            }
            const QByteArray head = QByteArray::fromStdString(buffer.substr(0, end));
            // The extra 4 bytes are the blank line that ends the head.
            buffer.erase(0, end + 4);

            const QList<QByteArray> lines = head.split('\n');
            // value() yields an empty string for a missing part, so a short request line does not
            // stop the server. trimmed() removes the "\r" left by splitting at "\n".
            const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
            const QByteArray version = request_line.value(2);
            Served request;
            request.target = request_line.value(1);
            request.connection = c->number;
            request.on_connection = on_connection;
            request.read_at_ms = now_ms();
            long long body_length = 0;
            QByteArray connection;
            for (int i = 0; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                request.head.append(QString::fromLatin1(line));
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
            // The body is read and thrown away before the request is logged. An absent or
            // unreadable length counts as 0.
            while (static_cast<long long>(buffer.size()) < body_length) {
                if (!read_more(c->fd, buffer)) {
                    finish(c);
                    return;
                }
            }
            buffer.erase(0, static_cast<std::size_t>(std::max(0LL, body_length)));

            // HTTP/1.1 stays open unless told "close"; any other version closes unless told
            // "keep-alive".
            const bool keep_alive =
                version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
            int generation_seen = 0;
            const int index = begin_request(c, request, generation_seen);
            // A scripted server ignores the client's wish here: the reply's own `close` decides.
            // begin_request() has filled in `request.reply` by now.
            const bool go_on = script ? reply_as_scripted(c, index, generation_seen, request.reply)
                                      : respond(c, request.target, keep_alive);
            if (!go_on) {
                finish(c);
                return;
            }
            if (script)
                idle_close_ms = request.reply.idle_close_ms;
        }
    }

    // Joins the connections that have ended, so that a long run does not
    // keep a thread for every connection it ever had.
    void reap_finished()
    {
        // Finished entries are moved out under the lock and joined after it is released, so a join
        // does not hold up the other threads.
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
            if (wait_for(listener, POLLIN) != Wait::ready)
                return;
            // Ended threads are collected here, each time a connection arrives. A failed accept is
            // passed over and the loop waits for the next one.
            const int fd = sock::accept(listener);
            reap_finished();
            if (fd < 0)
                continue;
            const std::lock_guard<std::mutex> lock(mutex);
            ++accepted;
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->number = ++numbered;
            Connection *raw = connection.get();
            connections.push_back(std::move(connection));
            // The thread starts while the lock is held. To mark itself done it needs that lock, so
            // the handle is stored before anyone can try to join it.
            raw->thread = std::thread(&State::serve, this, raw);
        }
    }

    bool start()
    {
        // The wake pair must exist first, since the accepting thread polls it from its first wait.
        // The listener is ready before that thread starts, so clients may connect as soon as this
        // returns.
        if (!sock::wake_pair(wake))
            return false;
        listener = sock::bind_loopback(socket_family(family), port, 128);
        if (listener < 0)
            return false;
        acceptor = std::thread(&State::accept_loop, this);
        return true;
    }
};

// An IPv4 loopback is taken for granted, so failing there ends the program. For IPv6 the object is
// still built, and listening() then returns false.
TestHttpServer::TestHttpServer(Family family)
    : state_(std::make_unique<State>())
{
    state_->family = family;
    if (!state_->start() && family == Family::ipv4)
        qFatal("test HTTP server: cannot listen on 127.0.0.1");
}

TestHttpServer::TestHttpServer(Script script)
    : state_(std::make_unique<State>())
{
    state_->script = std::move(script);
    if (!state_->start())
        qFatal("test HTTP server: cannot listen on 127.0.0.1");
}

TestHttpServer::~TestHttpServer()
{
    // The accepting thread is woken and joined first, so that the connection list can no longer
    // grow. The wake pair is closed last, because the threads poll it until they end.
    sock::wake(state_->wake[1]);
    if (state_->acceptor.joinable())
        state_->acceptor.join();
    {
        // Released before the connection threads are joined: finish() needs the same lock, and
        // holding it here would block both sides.
        const std::lock_guard<std::mutex> lock(state_->mutex);
        for (const auto &c : state_->connections) {
            if (c->fd >= 0)
                sock::shutdown_both(c->fd);
        }
    }
    // Nothing adds to the list any more; each thread sees the wake pipe.
    for (const auto &c : state_->connections)
        c->thread.join();
    if (state_->listener >= 0)
        sock::close(state_->listener);
    sock::close_wake_pair(state_->wake);
}

bool TestHttpServer::listening() const
{
    return state_->listener >= 0;
}

quint16 TestHttpServer::port() const
{
    return state_->port;
}

QString TestHttpServer::url(const QString &path) const
{
    const QString host =
        state_->family == Family::ipv6 ? QStringLiteral("[::1]") : QStringLiteral("127.0.0.1");
    // The path is added after the arg() calls, so a "%20" in it is not taken for a placeholder. An
    // IPv6 host needs its brackets to keep its colons apart from the port.
    return QStringLiteral("http://%1:%2").arg(host).arg(state_->port) + path;
}

// The lists below are deep copies made while locked: a shared one would be
// written to by the server's threads when they append.

QStringList TestHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    QStringList targets;
    for (const Served &request : state_->served)
        targets.append(QString::fromLatin1(request.target));
    return targets;
}

// One list per logged request, with the request line first and the header lines after it, trimmed.
QList<QStringList> TestHttpServer::request_heads() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    QList<QStringList> heads;
    for (const Served &request : state_->served) {
        QStringList own = request.head;
        own.detach();
        heads.append(own);
    }
    return heads;
}

QStringList TestHttpServer::hosts() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    QStringList hosts;
    for (const Served &request : state_->served) {
        QString host;
        // Skips the request line. With several Host headers the last one counts, and a request
        // without any gives an empty string, so positions match those in requests().
        for (const QString &line : request.head.mid(1)) {
            if (line.startsWith(QLatin1String("host:"), Qt::CaseInsensitive))
                host = line.mid(5).trimmed();
        }
        hosts.append(host);
    }
    return hosts;
}

QList<Served> TestHttpServer::served() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    QList<Served> copy;
    for (const Served &request : state_->served) {
        Served own = request;
        own.target.detach();
        own.head.detach();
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

qint64 TestHttpServer::body_bytes_sent() const
{
    return state_->body_sent.load();
}

// Starts a new count without disturbing open connections. The peak restarts at the number of
// requests still running, not at 0, and the new generation makes late mark() calls from older
// requests harmless.
void TestHttpServer::clear()
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->forget_abandoned_requests();
    state_->served.clear();
    ++state_->generation;
    state_->peak = state_->in_progress;
    state_->accepted = 0;
    state_->body_sent = 0;
}

quint16 refused_port(TestHttpServer::Family family)
{
    quint16 port = 0;
    // A backlog of -1 leaves the socket bound but not listening; the bind serves only to have the
    // system choose a port number.
    const int fd = sock::bind_loopback(socket_family(family), port, -1);
    if (fd < 0)
        qFatal("refused_port: cannot bind a loopback socket");
    sock::close(fd);
    return port;
}

} // namespace korvane::testing
