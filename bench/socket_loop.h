#pragma once

#include <string>
#include <vector>

namespace korvane::bench {

struct SocketLoopResult {
    std::vector<std::string> available;
    std::vector<std::string> unavailable;
};

// The floor the sweep is held against: for each URL in turn a new blocking
// connection, one GET, the status line read, the connection closed. A 3xx
// is followed the same way (a new connection to its Location), so both sides
// make the same requests. Only http://<IPv4 loopback>:<port>/path URLs.
SocketLoopResult socket_loop(const std::vector<std::string> &urls);

} // namespace korvane::bench
