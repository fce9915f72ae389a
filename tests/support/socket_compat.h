#pragma once

// The few socket calls the test servers make, the same on POSIX and on
// Windows (Winsock): descriptors stay `int`, failures set errno.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace korvane::testing::sock {

#ifdef _WIN32
using pollfd = ::WSAPOLLFD;
#else
using pollfd = ::pollfd;
#endif

// An entry for poll(): `events` (POLLIN, POLLOUT) on `fd`.
inline pollfd watch(int fd, short events)
{
    pollfd entry{};
#ifdef _WIN32
    entry.fd = static_cast<SOCKET>(fd);
#else
    entry.fd = fd;
#endif
    entry.events = events;
    return entry;
}

// Flags for recv(): look without taking, and never wait.
constexpr int peek = 1;
constexpr int dont_wait = 2;

// A close-on-exec TCP socket of `family` (AF_INET, AF_INET6); -1 on failure.
int tcp_socket(int family);
int accept(int listener);
int close(int fd);
int shutdown_both(int fd);
ssize_t recv(int fd, void *buffer, std::size_t size, int flags);
// Never raises SIGPIPE; `dont_wait` as for recv().
ssize_t send(int fd, const void *data, std::size_t size, int flags);
int poll(pollfd *fds, std::size_t count, int timeout_ms);
// Binds `fd` to `address` (of `size` bytes) and reads the bound address,
// with the port chosen, back into it.
int bind_named(int fd, sockaddr *address, int size);
int listen(int fd, int backlog);
int connect(int fd, const sockaddr *address, int size);
int set_option(int fd, int level, int name, const void *value, int size);
// The peer then sees a reset instead of an orderly end.
int reset_on_close(int fd);
// A socket of `family` (AF_INET, AF_INET6) bound to that family's loopback
// address on a port the system picks, which is written to `port`; it
// listens with `backlog` unless that is negative. -1 on failure.
int bind_loopback(int family, unsigned short &port, int backlog);
// A connection to 127.0.0.1:`port`; -1 when nothing accepts.
int connect_loopback(unsigned short port);
// A non-blocking socket whose connection to 127.0.0.1:`port` has been
// started, not waited for; -1 when no socket could be made.
int start_connect_loopback(unsigned short port);

// A pair whose first end becomes readable once wake() is called on the
// second: a pipe on POSIX, a loopback connection on Windows (its poll takes
// sockets only).
bool wake_pair(int ends[2]);
void wake(int end);
void close_wake_pair(int ends[2]);

} // namespace korvane::testing::sock
