#include "tests/faults/server_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace korvane::faults {

namespace {

// Makes every wait on `wake_pipe[0]` end.
void wake_all(const int wake_pipe[2])
{
    const char byte = 1;
    while (::write(wake_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

Wait wait_on(int fd, short events, int wake, int timeout_ms)
{
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeout_ms);
        if (n < 0 && errno == EINTR)
            continue;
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
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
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
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

void stop_serving(const int wake_pipe[2], std::thread &acceptor, std::mutex &mutex,
                  const std::list<int> &open_fds)
{
    wake_all(wake_pipe);
    if (acceptor.joinable())
        acceptor.join();
    const std::lock_guard<std::mutex> lock(mutex);
    for (const int fd : open_fds)
        ::shutdown(fd, SHUT_RDWR);
}

} // namespace korvane::faults
