#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvane::bench {

// An HTTP/1.1 server for the benchmarks, on loopback addresses only, all on
// one port, served by one epoll thread. Keep-alive unless the client asks for
// "Connection: close". The last path segment picks the answer:
//   200, tiny     200 with a short body
//   404           404 with a short body
//   301           301 to <same prefix>/200 on the host that was asked
//   huge          200 with a 100 MB body (Content-Length)
//   huge-chunked  200 with a 100 MB chunked body
//   hang          read, then no answer while hanging is on; 503 once it is off
//   slow-N        after the slow-hop pause, 302 to <same prefix>/slow-(N-1);
//                 slow-0 answers 200 after the pause
//   anything else 404
// Bodies are streamed from one small buffer, so the server's memory never
// grows with what it sends.
class LoopbackServer {
public:
    static constexpr std::uint64_t huge_bytes = 100ull * 1024 * 1024;

    explicit LoopbackServer(const std::vector<std::string> &addresses = {"127.0.0.1"});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::uint16_t port() const { return port_; }
    // "http://<address>:<port><path>"
    std::string url(const std::string &address, const std::string &path) const;

    std::uint64_t requests() const { return requests_.load(); }
    std::uint64_t connections() const { return connections_.load(); }
    // Requests of "hang" that arrived so far (held or answered).
    std::uint64_t hang_requests() const { return hang_requests_.load(); }

    // Off: every held request is answered 503 at once, and so is every later
    // one, so a worker stuck in a sweep of hanging sites finishes quickly.
    void set_hanging(bool on);
    // The pause before each slow-N answer (0 until set).
    void set_slow_hop_ms(int ms) { slow_hop_ms_ = ms; }
    // Requests of "slow-N" that arrived so far.
    std::uint64_t slow_requests() const { return slow_requests_.load(); }

private:
    struct Connection;
    void run();
    void accept_all(int listener);
    void serve(Connection &connection);
    bool answer(Connection &connection, const std::string &head);
    bool flush(Connection &connection);
    void release_held();
    // Sends the delayed answers that are due; the milliseconds until the
    // next one, or -1 when none waits.
    int release_due();
    void close_connection(int fd);
    void want_output(Connection &connection, bool on);

    std::vector<int> listeners_;
    int epoll_ = -1;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hanging_{true};
    std::atomic<std::uint64_t> requests_{0};
    std::atomic<std::uint64_t> connections_{0};
    std::atomic<std::uint64_t> hang_requests_{0};
    std::atomic<std::uint64_t> slow_requests_{0};
    std::atomic<int> slow_hop_ms_{0};
    std::vector<std::unique_ptr<Connection>> connections_by_fd_;
    std::string block_;         // one 64 KiB piece of any body
    std::string chunked_block_; // the same piece framed as one chunk
    std::thread thread_;
};

// A bound loopback port with no listener: connecting to it is refused, and
// nothing else can take the port while this lives.
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort &) = delete;
    RefusedPort &operator=(const RefusedPort &) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The i-th of a run of distinct loopback addresses: 127.0.0.2, 127.0.0.3, ...
// (skipping .0 and .255 in the last place).
std::string distinct_loopback_address(int i);

} // namespace korvane::bench
