/*
 * Gives the test servers one set of TCP calls over Winsock and POSIX sockets. The first part holds
 * two versions of the basic calls, one for each platform; the functions after it are shared and
 * build on them. The Windows versions turn a Winsock error into errno and return -1, so callers
 * can handle failures the same way on both. Sockets are made close-on-exec or not inheritable, so
 * that programs started by a test don't keep a connection or port open.
 */
#include "tests/support/socket_compat.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace korvane::testing::sock {

#ifdef _WIN32

namespace {

// Winsock reports through WSAGetLastError(); the callers read errno.
int failed()
{
    // Has to run right after the call that failed, as a later Winsock call may replace the error
    // code. Codes not listed here become EIO, so a caller can tell apart only the four above it.
    switch (WSAGetLastError()) {
    case WSAEWOULDBLOCK:
        errno = EWOULDBLOCK;
        break;
    case WSAEINTR:
        errno = EINTR;
        break;
    case WSAECONNRESET:
        errno = ECONNRESET;
        break;
    case WSAECONNREFUSED:
        errno = ECONNREFUSED;
        break;
    default:
        errno = EIO;
        break;
    }
    return -1;
}

bool started()
{
    // A local static is initialised once, even with several threads, so Winsock is started by the
    // first socket made and the outcome is kept for later ones.
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

SOCKET handle(int fd)
{
    return static_cast<SOCKET>(fd);
}

// Winsock has no per-call "don't wait": the socket is switched for the call.
void set_blocking(int fd, bool blocking)
{
    u_long non_blocking = blocking ? 0 : 1;
    ::ioctlsocket(handle(fd), FIONBIO, &non_blocking);
}

} // namespace

int tcp_socket(int family)
{
    if (!started())
        return -1;
    const SOCKET s = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return failed();
    // Not handed down to the programs a test starts.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<int>(s);
}

int accept(int listener)
{
    const SOCKET s = ::accept(handle(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return failed();
    // On Winsock an accepted socket takes over the listener's non-blocking mode; on Linux it does
    // not. Setting it here makes both behave alike.
    set_blocking(static_cast<int>(s), true);
    return static_cast<int>(s);
}

int close(int fd)
{
    return ::closesocket(handle(fd)) == 0 ? 0 : failed();
}

int shutdown_both(int fd)
{
    return ::shutdown(handle(fd), SD_BOTH) == 0 ? 0 : failed();
}

ssize_t recv(int fd, void *buffer, std::size_t size, int flags)
{
    if (flags & dont_wait)
        set_blocking(fd, false);
    const int n = ::recv(handle(fd), static_cast<char *>(buffer), static_cast<int>(size),
                         (flags & peek) ? MSG_PEEK : 0);
    // The error is turned into errno before the socket is switched back, since that is another
    // Winsock call and could replace the code.
    const int result = n == SOCKET_ERROR ? failed() : n;
    // The socket ends up blocking whatever its mode was before the call.
    if (flags & dont_wait)
        set_blocking(fd, true);
    return result;
}

ssize_t send(int fd, const void *data, std::size_t size, int flags)
{
    if (flags & dont_wait)
        set_blocking(fd, false);
    const int n = ::send(handle(fd), static_cast<const char *>(data), static_cast<int>(size), 0);
    const int result = n == SOCKET_ERROR ? failed() : n;
    if (flags & dont_wait)
        set_blocking(fd, true);
    return result;
}

int poll(pollfd *fds, std::size_t count, int timeout_ms)
{
    const int n = ::WSAPoll(fds, static_cast<ULONG>(count), timeout_ms);
    return n == SOCKET_ERROR ? failed() : n;
}

int set_option(int fd, int level, int name, const void *value, int size)
{
    return ::setsockopt(handle(fd), level, name, static_cast<const char *>(value), size) == 0
               ? 0
               : failed();
}

// Builds the pair from a short-lived listener on the loopback address. One thread can do both
// sides because the system completes the connection in the listener's backlog, before accept() is
// called.
bool wake_pair(int ends[2])
{
    const int listener = tcp_socket(AF_INET);
    if (listener < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The port is still zero here, so bind() lets the system choose one; getsockname() then writes
    // it into `address` for the connect below.
    bool ok =
        ::bind(handle(listener), reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::getsockname(handle(listener), reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
        ::listen(handle(listener), 1) == 0;
    ends[1] = ok ? connect_loopback(ntohs(address.sin_port)) : -1;
    ends[0] = ends[1] >= 0 ? accept(listener) : -1;
    close(listener);
    ok = ends[0] >= 0 && ends[1] >= 0;
    // On failure no socket is left open and both ends read -1.
    if (!ok) {
        if (ends[1] >= 0)
            close(ends[1]);
        ends[0] = ends[1] = -1;
    }
    return ok;
}

void wake(int end)
{
    const char byte = 1;
    send(end, &byte, 1, 0);
}

#else

int tcp_socket(int family)
{
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int accept(int listener)
{
    // The close-on-exec flag is not inherited from the listener, so it is asked for again, in the
    // same call that makes the descriptor.
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int close(int fd)
{
    return ::close(fd);
}

int shutdown_both(int fd)
{
    return ::shutdown(fd, SHUT_RDWR);
}

ssize_t recv(int fd, void *buffer, std::size_t size, int flags)
{
    return ::recv(fd, buffer, size,
                  ((flags & peek) ? MSG_PEEK : 0) | ((flags & dont_wait) ? MSG_DONTWAIT : 0));
}

ssize_t send(int fd, const void *data, std::size_t size, int flags)
{
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE and by default
    // end the whole test; with it the call fails with EPIPE.
    return ::send(fd, data, size, MSG_NOSIGNAL | ((flags & dont_wait) ? MSG_DONTWAIT : 0));
}

int poll(pollfd *fds, std::size_t count, int timeout_ms)
{
    return ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
}

int set_option(int fd, int level, int name, const void *value, int size)
{
    return ::setsockopt(fd, level, name, value, static_cast<socklen_t>(size));
}

bool wake_pair(int ends[2])
{
    // pipe2() puts the reading end first, which gives the order wake() and its poller rely on.
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

void wake(int end)
{
    const char byte = 1;
    // Tried again only when a signal interrupted the write, so that a wake-up isn't lost to it.
    while (::write(end, &byte, 1) < 0 && errno == EINTR) {
    }
}

#endif

int bind_named(int fd, sockaddr *address, int size)
{
#ifdef _WIN32
    // getsockname() reads the buffer's size from `length` and writes the used size back, hence a
    // variable of its own.
    int length = size;
    const bool ok = ::bind(static_cast<SOCKET>(fd), address, size) == 0 &&
                    ::getsockname(static_cast<SOCKET>(fd), address, &length) == 0;
    return ok ? 0 : failed();
#else
    socklen_t length = static_cast<socklen_t>(size);
    const bool ok = ::bind(fd, address, length) == 0 && ::getsockname(fd, address, &length) == 0;
    return ok ? 0 : -1;
#endif
}

int listen(int fd, int backlog)
{
#ifdef _WIN32
    return ::listen(static_cast<SOCKET>(fd), backlog) == 0 ? 0 : failed();
#else
    return ::listen(fd, backlog);
#endif
}

int connect(int fd, const sockaddr *address, int size)
{
#ifdef _WIN32
    return ::connect(static_cast<SOCKET>(fd), address, size) == 0 ? 0 : failed();
#else
    return ::connect(fd, address, static_cast<socklen_t>(size));
#endif
}

int reset_on_close(int fd)
{
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    // It takes effect at the close, so it has to be set before.
    const linger hard{1, 0};
    return set_option(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

namespace {

// Takes the port in host byte order; 0 leaves the choice to bind().
sockaddr_in loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

int bind_loopback(int family, unsigned short &port, int backlog)
{
    const int fd = tcp_socket(family);
    if (fd < 0)
        return -1;
    const int on = 1;
#ifndef _WIN32
    // On Windows this would let a second listener take the same port.
    set_option(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
    sockaddr_storage storage{};
    int size = 0;
    if (family == AF_INET6) {
        // This option has to be set before the socket is bound.
        set_option(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto &address = reinterpret_cast<sockaddr_in6 &>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        size = int(sizeof address);
    } else {
        reinterpret_cast<sockaddr_in &>(storage) = loopback(0);
        size = int(sizeof(sockaddr_in));
    }
    auto *address = reinterpret_cast<sockaddr *>(&storage);
    // With a backlog of -1 the socket is bound but doesn't listen: the port is taken, yet
    // connections to it are refused. A backlog of 0 does listen.
    if (bind_named(fd, address, size) != 0 || (backlog >= 0 && listen(fd, backlog) != 0)) {
        close(fd);
        return -1;
    }
    // bind_named() has written the chosen port back into `storage`, in network byte order.
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(storage).sin6_port
                                    : reinterpret_cast<sockaddr_in &>(storage).sin_port);
    return fd;
}

int connect_loopback(unsigned short port)
{
    const int fd = tcp_socket(AF_INET);
    if (fd < 0)
        return -1;
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void close_wake_pair(int ends[2])
{
    close(ends[0]);
    close(ends[1]);
}

int start_connect_loopback(unsigned short port)
{
#ifdef _WIN32
    const int fd = tcp_socket(AF_INET);
    if (fd >= 0)
        set_blocking(fd, false);
#else
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
#endif
    if (fd < 0)
        return -1;
    sockaddr_in address = loopback(port);
    // The result is not looked at: a non-blocking connect normally returns -1 while the connection
    // is still under way. The caller learns how it went by polling the socket for POLLOUT.
    sock::connect(fd, reinterpret_cast<sockaddr *>(&address), int(sizeof address));
    return fd;
}

} // namespace korvane::testing::sock
