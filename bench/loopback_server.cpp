/*
 * Runs a small HTTP/1.1 server on one port shared by several loopback addresses, giving clients
 * predictable replies: short pages, redirects, streamed bodies, delayed hops and requests left
 * hanging. One thread waits in epoll and does the accepting, reading and sending; other threads
 * set a flag and wake it through an eventfd. serve() cuts one request head at a time from the
 * input, answer() picks a reply by the last path segment, and flush() sends until the socket is
 * full. Closing a connection destroys its object, so after answer() or flush() returns false the
 * reference must not be used.
 */
#include "bench/loopback_server.h"

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace korvane::bench {

namespace {

constexpr std::size_t block_size = 64 * 1024;

sockaddr_in loopback_address(const std::string &address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address);
    // Nothing here may ever listen or connect beyond loopback.
    if ((ntohl(sa.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("not a loopback address: " + address);
    return sa;
}

// Changes ASCII letters only, whatever the locale, which is enough to compare header names and the
// "close" token without regard to case.
std::string lower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// Strips blanks at both ends and a carriage return at the end only. Text made up of blanks gives
// an empty string, because the second loop stops at first.
std::string trim(const std::string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first &&
           (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
        --last;
    return text.substr(first, last - first);
}

// Builds a complete reply with a matching Content-Length. extra_headers must be empty or end in
// "\r\n", since the next header is appended directly after it.
std::string response(int status, const char *reason, const std::string &extra_headers,
                     const std::string &body, bool close)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    out += extra_headers;
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Content-Type: text/html\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

} // namespace

// State of one client socket. Output leaves in a fixed order: out, then the repeated block, then
// tail. serve() takes up the next request only once all three are used up and nothing is held or
// delayed.
struct LoopbackServer::Connection {
    int fd = -1;
    std::string in;
    std::string out;
    // Bytes of out already sent. flush() resets it together with out once the whole string is
    // gone.
    std::size_t out_pos = 0;
    // A streamed body: `blocks_left` times `block` from `block_pos`, then `tail`.
    const std::string *block = nullptr;
    std::uint64_t blocks_left = 0;
    std::size_t block_pos = 0;
    std::string tail;
    bool close_after = false;
    // Set while a "hang" request waits for release_held(). It also keeps flush() from closing the
    // connection before there is an answer.
    bool held = false;
    bool held_close = false;
    // Mirrors whether EPOLLOUT is registered for this socket, so that want_output() can skip
    // needless epoll_ctl calls.
    bool output_armed = false;
    // A delayed answer: `delayed` is sent at `due`.
    bool delaying = false;
    std::chrono::steady_clock::time_point due;
    std::string delayed;

    bool has_output() const { return out_pos < out.size() || blocks_left > 0 || !tail.empty(); }
};

LoopbackServer::LoopbackServer(const std::vector<std::string> &addresses)
    : block_(block_size, 'k')
{
    char size_line[32];
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", block_size);
    // One ready-made HTTP chunk: the size in hex, the data, then a line end. For 65536 bytes the
    // size line is "10000\r\n", so the string is 7 + 65536 + 2 = 65545 bytes long.
    chunked_block_ = std::string(size_line) + block_ + "\r\n";
    // Without this check an empty list would go through all 50 attempts with no listener and end
    // in the misleading message about a common port.
    if (addresses.empty())
        throw std::runtime_error("no address to listen on");

    // One port on every address; another program may hold it on one of them,
    // then the whole set is tried again on a fresh port.
    for (int attempt = 0; attempt < 50 && listeners_.empty(); ++attempt) {
        std::uint16_t port = 0;
        bool ok = true;
        for (const std::string &address : addresses) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
            const int one = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            // In each attempt port is 0 for the first address, so the kernel picks one; the later
            // addresses then ask for that same number.
            sockaddr_in sa = loopback_address(address, port);
            if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
                listen(fd, 4096) != 0) {
                // Saved before close(), which may overwrite errno.
                const int error = errno;
                close(fd);
                if (error != EADDRINUSE)
                    throw std::runtime_error("cannot listen on " + address + ": " +
                                             std::strerror(error));
                ok = false;
                break;
            }
            if (port == 0) {
                // bind() with port 0 does not report the number it chose, so it is read back from
                // the socket.
                socklen_t length = sizeof sa;
                getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length);
                port = ntohs(sa.sin_port);
            }
            listeners_.push_back(fd);
        }
        if (!ok) {
            // Drops the listeners already bound to the rejected port. The empty list is also what
            // lets the loop go round again.
            for (int fd : listeners_)
                close(fd);
            listeners_.clear();
            continue;
        }
        port_ = port;
    }
    if (listeners_.empty())
        throw std::runtime_error("no common free port on the loopback addresses");

    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0)
        throw std::runtime_error("epoll/eventfd failed");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    for (int fd : listeners_) {
        event.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
    // Started last, because run() reads the listeners, epoll_ and wake_ from its first lines on.
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    // The flag must be set before the wake-up, or the loop could wake, still see it unset and go
    // back to sleep. The join comes before any close, so that the thread cannot use a descriptor
    // that is already gone.
    stop_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    thread_.join();
    for (auto &connection : connections_by_fd_) {
        if (connection)
            close(connection->fd);
    }
    for (int fd : listeners_)
        close(fd);
    close(wake_);
    close(epoll_);
}

std::string LoopbackServer::url(const std::string &address, const std::string &path) const
{
    return "http://" + address + ":" + std::to_string(port_) + path;
}

// Sets the flag and wakes the loop; the release itself happens on the loop's thread, so this call
// touches no connection. Requests already held are answered after it is turned off, not before
// this returns.
void LoopbackServer::set_hanging(bool on)
{
    hanging_ = on;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
}

void LoopbackServer::run()
{
    // Lookup table indexed by descriptor: listeners 5 and 6 give a table of seven entries with the
    // last two true. Any number beyond its end is not a listener.
    std::vector<bool> is_listener;
    for (int fd : listeners_) {
        if (static_cast<std::size_t>(fd) >= is_listener.size())
            is_listener.resize(static_cast<std::size_t>(fd) + 1, false);
        is_listener[static_cast<std::size_t>(fd)] = true;
    }
    epoll_event events[256];
    while (!stop_) {
        // release_due() runs before each wait, sends the answers that are due and returns the time
        // until the next one, or -1 to sleep until an event arrives.
        const int count = epoll_wait(epoll_, events, 256, release_due());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                std::uint64_t value = 0;
                // Reading resets the eventfd counter. Otherwise level-triggered epoll would report
                // it again at once. Several wake-ups before this read merge into one.
                [[maybe_unused]] const auto got = read(wake_, &value, sizeof value);
                if (!hanging_)
                    release_held();
                continue;
            }
            if (static_cast<std::size_t>(fd) < is_listener.size() &&
                is_listener[static_cast<std::size_t>(fd)]) {
                accept_all(fd);
                continue;
            }
            // release_held() may have closed this connection earlier in the same batch, which
            // leaves an empty slot for an event already fetched.
            if (static_cast<std::size_t>(fd) >= connections_by_fd_.size() ||
                !connections_by_fd_[static_cast<std::size_t>(fd)])
                continue;
            Connection &connection = *connections_by_fd_[static_cast<std::size_t>(fd)];
            if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                close_connection(fd);
                continue;
            }
            serve(connection);
        }
    }
}

// Accepts until accept4() fails, normally because no client is waiting.
void LoopbackServer::accept_all(int listener)
{
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ++connections_;
        // The table is indexed by descriptor. Growing it moves the pointers but not the Connection
        // objects they own.
        if (static_cast<std::size_t>(fd) >= connections_by_fd_.size())
            connections_by_fd_.resize(static_cast<std::size_t>(fd) + 1);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        connections_by_fd_[static_cast<std::size_t>(fd)] = std::move(connection);
    }
}

// Reads all available input, then answers as many requests as it can. release_due() and
// release_held() also call it without a read event: recv() then usually reports EAGAIN at once,
// and the first flush() below sends the answer they queued.
void LoopbackServer::serve(Connection &connection)
{
    const int fd = connection.fd;
    char buffer[16 * 1024];
    // Input is drained even while a body is streaming, since unread bytes would make
    // level-triggered epoll return again immediately.
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            connection.in.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        // An end of stream from the peer closes the connection at once, along with any answer
        // still unsent.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close_connection(fd);
            return;
        }
        if (errno == EINTR)
            continue;
        break;
    }
    // Answer the requests that are complete, one at a time: a streamed body
    // or a held request keeps the next one waiting, as on a real server.
    for (;;) {
        if (!flush(connection))
            return; // closed
        if (connection.has_output() || connection.held || connection.delaying)
            return;
        const std::size_t end = connection.in.find("\r\n\r\n");
        if (end == std::string::npos)
            return;
        // Keeps the line end of the last header, so every line in head ends in "\r\n", and drops
        // the blank line. For "GET /200 HTTP/1.1\r\nHost: a\r\n\r\n", end is 26, head has 28
        // characters and 30 are erased. Requests must come without a body, as only the head is
        // parsed.
        const std::string head = connection.in.substr(0, end + 2);
        connection.in.erase(0, end + 4);
        if (!answer(connection, head))
            return;
    }
}

// Returns false if the connection was closed, true otherwise, even when output is still pending or
// no answer has been queued yet.
bool LoopbackServer::answer(Connection &connection, const std::string &head)
{
    ++requests_;
    const std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    const std::size_t first = request_line.find(' ');
    const std::size_t second = request_line.find(' ', first + 1);
    // For "GET /a/200?x=1 HTTP/1.1" the spaces are at 3 and 14, so 10 characters are taken, and
    // the query is cut off below to leave "/a/200". Without a second space the length is huge and
    // substr() stops at the end of the line.
    std::string target = first == std::string::npos
                             ? std::string("/")
                             : request_line.substr(first + 1, second - first - 1);
    const std::size_t query = target.find('?');
    if (query != std::string::npos)
        target.erase(query);

    std::string host;
    bool close = false;
    std::size_t at = line_end + 2;
    while (at < head.size()) {
        const std::size_t next = head.find("\r\n", at);
        const std::string line = head.substr(at, next - at);
        at = next == std::string::npos ? head.size() : next + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string value = trim(line.substr(colon + 1));
        if (name == "host")
            host = value;
        else if (name == "connection" && lower(value) == "close")
            close = true;
    }
    if (host.empty())
        host = "127.0.0.1:" + std::to_string(port_);

    // "/a/301" splits into prefix "/a" and last "301". Redirects put the prefix back, so a client
    // stays under the path it started from.
    const std::size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash);
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);

    connection.close_after = close;
    if (last == "200" || last == "tiny") {
        connection.out += response(200, "OK", "", "<html><body>ok</body></html>\n", close);
    } else if (last == "301") {
        connection.out += response(301, "Moved Permanently",
                                   "Location: http://" + host + prefix + "/200\r\n", "", close);
    } else if (last == "huge") {
        connection.out += "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: " +
                          std::to_string(huge_bytes) + "\r\n" +
                          (close ? "Connection: close\r\n" : "") + "\r\n";
        connection.block = &block_;
        // The header promises huge_bytes, but whole blocks are sent, so huge_bytes must be a
        // multiple of block_size for the two to agree.
        connection.blocks_left = huge_bytes / block_size;
        connection.block_pos = 0;
    } else if (last == "huge-chunked") {
        connection.out += "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Transfer-Encoding: chunked\r\n" +
                          std::string(close ? "Connection: close\r\n" : "") + "\r\n";
        connection.block = &chunked_block_;
        connection.blocks_left = huge_bytes / block_size;
        connection.block_pos = 0;
        // The zero-length chunk that ends a chunked body; it must follow the last block.
        connection.tail = "0\r\n\r\n";
    } else if (last.compare(0, 5, "slow-") == 0) {
        ++slow_requests_;
        // Counts down across redirects: "slow-2" leads to "slow-1", then to "slow-0", which gives
        // the 200, three delayed requests in all. Text that is not a number gives 0 and so the
        // final page.
        const int left = std::atoi(last.c_str() + 5);
        connection.delaying = true;
        connection.due =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(slow_hop_ms_.load());
        connection.delayed =
            left > 0
                ? response(302, "Found",
                           "Location: " + prefix + "/slow-" + std::to_string(left - 1) + "\r\n", "",
                           close)
                : response(200, "OK", "", "<html><body>ok</body></html>\n", close);
        return true;
    } else if (last == "hang") {
        ++hang_requests_;
        if (hanging_) {
            connection.held = true;
            connection.held_close = close;
            return true;
        }
        connection.out += response(503, "Service Unavailable", "", "released\n", close);
    } else {
        connection.out += response(404, "Not Found", "", "<html><body>no</body></html>\n", close);
    }
    return flush(connection);
}

// Sends until nothing is left or the socket is full. Returns true while the connection is open,
// even with output remaining, and false once it has been closed.
bool LoopbackServer::flush(Connection &connection)
{
    const int fd = connection.fd;
    const auto send_some = [fd](const char *data, std::size_t size) -> ssize_t {
        for (;;) {
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
            // that could end the process.
            const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            return sent;
        }
    };
    while (connection.has_output()) {
        const char *data = nullptr;
        std::size_t size = 0;
        if (connection.out_pos < connection.out.size()) {
            data = connection.out.data() + connection.out_pos;
            size = connection.out.size() - connection.out_pos;
        } else if (connection.blocks_left > 0) {
            data = connection.block->data() + connection.block_pos;
            size = connection.block->size() - connection.block_pos;
        } else {
            data = connection.tail.data();
            size = connection.tail.size();
        }
        const ssize_t sent = send_some(data, size);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The rest waits for EPOLLOUT, whose event leads back here through serve().
                want_output(connection, true);
                return true;
            }
            close_connection(fd);
            return false;
        }
        const auto done = static_cast<std::size_t>(sent);
        if (connection.out_pos < connection.out.size()) {
            connection.out_pos += done;
            if (connection.out_pos == connection.out.size()) {
                connection.out.clear();
                connection.out_pos = 0;
            }
        } else if (connection.blocks_left > 0) {
            // A send may take part of a block: 40000 of 65536 bytes leaves block_pos at 40000, and
            // the remaining 25536 bring it back to 0 and use up one block.
            connection.block_pos += done;
            if (connection.block_pos == connection.block->size()) {
                connection.block_pos = 0;
                --connection.blocks_left;
            }
        } else {
            connection.tail.erase(0, done);
        }
    }
    // A socket with free buffer space is always writable, so EPOLLOUT left on would wake the loop
    // without pause.
    want_output(connection, false);
    if (connection.close_after && !connection.held) {
        close_connection(fd);
        return false;
    }
    return true;
}

// Looks through all connections, serves those that are due and returns the shortest wait in
// milliseconds among those it finds still pending, or -1 if it finds none.
int LoopbackServer::release_due()
{
    const auto now = std::chrono::steady_clock::now();
    int next = -1;
    for (std::size_t fd = 0; fd < connections_by_fd_.size(); ++fd) {
        Connection *connection = connections_by_fd_[fd].get();
        if (!connection || !connection->delaying)
            continue;
        if (connection->due <= now) {
            connection->delaying = false;
            connection->out += connection->delayed;
            serve(*connection);
            continue;
        }
        // Rounded up, so 2.3 ms becomes 3. Rounding down would turn the last fraction into a
        // timeout of 0 and keep the loop spinning until the time came.
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(connection->due - now).count();
        next = next < 0 ? int(wait) : std::min(next, int(wait));
    }
    return next;
}

void LoopbackServer::release_held()
{
    for (std::size_t fd = 0; fd < connections_by_fd_.size(); ++fd) {
        Connection *connection = connections_by_fd_[fd].get();
        if (!connection || !connection->held)
            continue;
        // Must be cleared before serve(), which answers nothing further while it is set.
        connection->held = false;
        connection->close_after = connection->held_close;
        connection->out +=
            response(503, "Service Unavailable", "", "released\n", connection->held_close);
        serve(*connection);
    }
}

void LoopbackServer::want_output(Connection &connection, bool on)
{
    if (connection.output_armed == on)
        return;
    connection.output_armed = on;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (on ? EPOLLOUT : 0u);
    event.data.fd = connection.fd;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event);
}

// Destroys the Connection, so callers must return without using it again. The slot has to be
// emptied because the kernel may give the same number to the next client.
void LoopbackServer::close_connection(int fd)
{
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    connections_by_fd_[static_cast<std::size_t>(fd)].reset();
}

// Binds a port but never listens on it, so TCP connections to it are refused. Keeping the socket
// open stops the kernel from handing the port to someone else in the meantime.
RefusedPort::RefusedPort()
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = loopback_address("127.0.0.1", 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
        throw std::runtime_error("cannot reserve a loopback port");
    socklen_t length = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&sa), &length);
    port_ = ntohs(sa.sin_port);
}

RefusedPort::~RefusedPort()
{
    close(fd_);
}

// Maps each i from 0 to 65022 to its own address; beyond that the third byte would pass 255.
std::string distinct_loopback_address(int i)
{
    // 254 usable values per last byte (1..254); the first address is 127.0.0.2.
    const int index = i + 1;
    const int third = index / 254;
    const int fourth = index % 254 + 1;
    return "127.0." + std::to_string(third) + "." + std::to_string(fourth);
}

} // namespace korvane::bench
