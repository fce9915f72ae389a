#pragma once

// The socket pieces the fault servers share: a wake pipe that ends every
// wait at shutdown, waits and writes that give up then, and a listener on
// the IPv4 loopback.

#include <QtGlobal>

#include <cstddef>
#include <list>
#include <mutex>
#include <thread>

namespace korvane::faults {

enum class Wait { ready, timeout, gone };

// Waits for `events` on `fd` for at most `timeout_ms` (-1: no limit); gone
// when `wake` becomes readable (shutdown) or the socket breaks.
Wait wait_on(int fd, short events, int wake, int timeout_ms = -1);

// Writes all of `data`; false when the peer or the server went away first.
bool send_all(int fd, const char *data, std::size_t size, int wake);

// A listening socket on 127.0.0.1 on a free port, or -1.
int listen_loopback(quint16 &port, int backlog);

// The first half of a server's shutdown: every wait ends, the acceptor is
// joined, and every open connection is shut down so its thread can end.
void stop_serving(const int wake_pipe[2], std::thread &acceptor, std::mutex &mutex,
                  const std::list<int> &open_fds);

} // namespace korvane::faults
