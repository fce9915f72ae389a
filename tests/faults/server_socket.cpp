/*
 * Gives threaded servers their waits, writes, listener and shutdown. Waits and writes poll two
 * descriptors, the socket and a wake end, so a single wake releases all waiting threads. The wake
 * is not read here, so it stays readable for later waits too.
 */
#include "tests/faults/server_socket.h"
#include "tests/support/socket_compat.h"

#include <cerrno>

namespace korvane::faults {

namespace sock = korvane::testing::sock;

Wait wait_on(int fd, short events, int wake, int timeout_ms)
{
    sock::pollfd fds[2] = {sock::watch(fd, events), sock::watch(wake, POLLIN)};
    for (;;) {
        const int n = sock::poll(fds, 2, timeout_ms);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before the socket, so shutdown wins even when data is ready.
        if (n < 0 || fds[1].revents != 0)
            return Wait::gone;
        if (n == 0)
            return Wait::timeout;
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return Wait::gone;
        return Wait::ready;
    }
}

bool send_all(int fd, const char *data, std::size_t size, int wake)
{
    std::size_t sent = 0;
    while (sent < size) {
        if (wait_on(fd, POLLOUT, wake) != Wait::ready)
            return false;
        // May take only a part: if 4 of 10 bytes go out, the next pass sends 6 from data + 4.
        const ssize_t n = sock::send(fd, data + sent, size - sent, sock::dont_wait);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

int listen_loopback(quint16 &port, int backlog)
{
    const int fd = sock::tcp_socket(AF_INET);
    if (fd < 0)
        return -1;
#ifndef _WIN32
    // On Windows this would let a second listener take the same port.
    const int on = 1;
    sock::set_option(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock::bind_named(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        sock::listen(fd, backlog) != 0) {
        sock::close(fd);
        return -1;
    }
    // The address was bound with port 0, which asks for a free one; the number chosen is read back
    // here.
    port = ntohs(address.sin_port);
    return fd;
}

void stop_serving(const int wake_pipe[2], std::thread &acceptor, std::mutex &mutex,
                  const std::list<int> &open_fds)
{
    sock::wake(wake_pipe[1]);
    // Joined before the lock is taken, as an acceptor that is adding a connection may need the
    // mutex to finish.
    if (acceptor.joinable())
        acceptor.join();
    const std::lock_guard<std::mutex> lock(mutex);
    for (const int fd : open_fds)
        sock::shutdown_both(fd);
}

} // namespace korvane::faults
