/*
 * Sorts URLs into available and unavailable over plain blocking sockets, one request at a time.
 * Each hop parses the current URL into a Target, makes one GET on a connection of its own and gets
 * back a status and perhaps a Location, which is the URL of the next hop. The result lists hold
 * the URLs as they were passed in, wherever their redirects ended.
 */
#include "bench/socket_loop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace korvane::bench {

namespace {

struct Target {
    sockaddr_in address{};
    std::string host; // as sent in Host:
    std::string path;
};

bool parse(const std::string &url, Target &target)
{
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const std::size_t host_start = scheme.size();
    const std::size_t path_start = url.find('/', host_start);
    target.host = url.substr(host_start, path_start - host_start);
    target.path = path_start == std::string::npos ? std::string("/") : url.substr(path_start);
    const std::size_t colon = target.host.find(':');
    const std::string ip = target.host.substr(0, colon);
    const int port = colon == std::string::npos ? 80 : std::stoi(target.host.substr(colon + 1));
    target.address = {};
    target.address.sin_family = AF_INET;
    target.address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, ip.c_str(), &target.address.sin_addr) != 1)
        return false;
    return (ntohl(target.address.sin_addr.s_addr) >> 24) == 127; // loopback only
}

// The status of one GET, and for a 3xx its Location; 0 on any failure.
int get_status(const Target &target, std::string &location)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    int status = 0;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&target.address), sizeof target.address) ==
        0) {
        const std::string request = "GET " + target.path + " HTTP/1.1\r\nHost: " + target.host +
                                    "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a peer that has closed into an error return instead of a SIGPIPE,
        // which would end the program. A short send counts as a failure.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            std::string head;
            char buffer[4096];
            // The status line; for a redirect the whole head, for its target.
            for (;;) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                head.append(buffer, static_cast<std::size_t>(got));
                const std::size_t line_end = head.find("\r\n");
                if (line_end == std::string::npos)
                    continue;
                // In "HTTP/1.1 200 OK" the code starts at offset 9. A head too short to hold one
                // leaves status 0, and the next test ends the loop.
                if (status == 0 && head.size() > 12)
                    status = std::atoi(head.c_str() + 9);
                if (status < 300 || status >= 400)
                    break;
                const std::size_t end = head.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                // A match beyond the end of the head would be body text, so it is ignored. The 12
                // below is the length of the searched text, line break included.
                const std::size_t at = head.find("\r\nLocation: ");
                if (at != std::string::npos && at < end) {
                    const std::size_t value = at + 12;
                    location = head.substr(value, head.find("\r\n", value) - value);
                }
                break;
            }
        }
    }
    close(fd);
    return status;
}

} // namespace

SocketLoopResult socket_loop(const std::vector<std::string> &urls)
{
    SocketLoopResult result;
    for (const std::string &url : urls) {
        std::string current = url;
        bool ok = false;
        // A chain still redirecting after 30 requests leaves ok false, so a redirect loop ends as
        // unavailable.
        for (int hop = 0; hop < 30; ++hop) {
            Target target;
            if (!parse(current, target))
                break;
            std::string location;
            const int status = get_status(target, location);
            // A 304, or a 3xx without a Location, is not followed and counts as available.
            if (status >= 300 && status < 400 && status != 304 && !location.empty()) {
                current = location;
                continue;
            }
            ok = status >= 200 && status < 400;
            break;
        }
        (ok ? result.available : result.unavailable).push_back(url);
    }
    return result;
}

} // namespace korvane::bench
