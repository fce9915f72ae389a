#pragma once

// The socket pieces the fault servers share: a wake pipe that ends every
// wait at shutdown, waits and writes that give up then, and a listener on
// the IPv4 loopback.

#include <QtGlobal>

#include <cstddef>

namespace korvane::faults {

enum class Wait { ready, timeout, gone };

// Waits for `events` on `fd` for at most `timeout_ms` (-1: no limit); gone
// when `wake` becomes readable (shutdown) or the socket breaks.
Wait wait_on(int fd, short events, int wake, int timeout_ms = -1);

// Writes all of `data`; false when the peer or the server went away first.
bool send_all(int fd, const char *data, std::size_t size, int wake);

// A listening socket on 127.0.0.1 on a free port, or -1.
int listen_loopback(quint16 &port, int backlog);

// Makes every wait on `wake_pipe[0]` end.
void wake_all(const int wake_pipe[2]);

} // namespace korvane::faults
