#include "monitor/site_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace korvane {

QString user_agent()
{
    return QStringLiteral("Korvane/" KORVANE_VERSION);
}

namespace {

using Clock = std::chrono::steady_clock;

// libcurl refuses connect timeouts above INT_MAX / 1000 seconds, and a long
// is 32 bits on Windows; three weeks is "never" for a person at a desk.
constexpr qint64 max_timeout_seconds = 2000000;
constexpr int max_redirects = 30;
// The status decides as soon as the final head is in. A short body is still
// read to its end so the next request to the same host can reuse the
// connection; anything longer or slower is dropped, never stored.
constexpr curl_off_t body_keep_bytes = curl_off_t{64} * 1024;
constexpr auto body_keep_time = std::chrono::milliseconds(1000);

// The URL as given is parsed like libcurl parses it, except that a missing
// scheme is never guessed: only an explicit http or https URL is requested.
constexpr unsigned int start_url_flags = CURLU_NON_SUPPORT_SCHEME;
// A Location value is resolved against the URL that answered, the way
// libcurl resolves the redirects it follows itself.
constexpr unsigned int redirect_url_flags =
    CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME;

struct EasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct UrlDeleter {
    void operator()(CURLU *handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
    void operator()(char *text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

// What the callbacks learn about the response under way.
struct Exchange {
    const std::atomic<bool> *cancel = nullptr;
    long status = 0;
    bool head_complete = false;
    bool has_location = false;
    std::string location;
    curl_off_t content_length = -1;
    curl_off_t body_bytes = 0;
    Clock::time_point head_time;
    bool cancelled = false;

    void begin()
    {
        status = 0;
        head_complete = false;
        has_location = false;
        location.clear();
        content_length = -1;
        body_bytes = 0;
        cancelled = false;
    }

    bool cancel_requested()
    {
        if (cancel != nullptr && cancel->load())
            cancelled = true;
        return cancelled;
    }

    bool body_done_with() const
    {
        return body_bytes > body_keep_bytes || Clock::now() - head_time > body_keep_time;
    }

    // 304 only confirms a cached copy; any other 3xx with a target moves on.
    bool redirects() const
    {
        return status >= 300 && status < 400 && status != 304 && has_location && !location.empty();
    }
};

bool ascii_iequals(const std::string &a, const char *b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string trimmed(const std::string &text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// "HTTP/1.1 200 OK", "HTTP/2 301": the three digits after the first blank.
long parse_status(const std::string &line)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || line.size() < blank + 4)
        return 0;
    long code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

size_t on_header(char *buffer, size_t size, size_t count, void *data)
{
    auto *exchange = static_cast<Exchange *>(data);
    const size_t length = size * count;
    try {
        if (exchange->head_complete)
            return length; // trailers after a chunked body
        std::string line(buffer, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            // A new head begins; an informational one before it is forgotten.
            exchange->begin();
            exchange->status = parse_status(line);
        } else if (line.empty()) {
            if (exchange->status < 200)
                return length; // 1xx: the real head follows
            exchange->head_complete = true;
            exchange->head_time = Clock::now();
            if (exchange->content_length > body_keep_bytes)
                return 0; // the status is known; such a body is not worth reading
        } else {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                const std::string name = trimmed(line.substr(0, colon));
                const std::string value = trimmed(line.substr(colon + 1));
                if (ascii_iequals(name, "location") && !exchange->has_location) {
                    exchange->has_location = true;
                    exchange->location = value;
                } else if (ascii_iequals(name, "content-length")) {
                    exchange->content_length = std::stoll(value);
                }
            }
        }
        return length;
    } catch (...) {
        return 0; // a head we cannot take apart ends the request as a failure
    }
}

size_t on_body(char *, size_t size, size_t count, void *data)
{
    auto *exchange = static_cast<Exchange *>(data);
    const size_t length = size * count;
    if (exchange->cancel_requested())
        return 0;
    exchange->body_bytes += static_cast<curl_off_t>(length);
    return exchange->body_done_with() ? 0 : length;
}

int on_progress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *exchange = static_cast<Exchange *>(data);
    if (exchange->cancel_requested())
        return 1;
    // Also ends a body that stalls after the head.
    return (exchange->head_complete && exchange->body_done_with()) ? 1 : 0;
}

bool is_web_scheme(CURLU *url)
{
    char *raw = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &raw, 0) != CURLUE_OK)
        return false;
    const CurlString scheme(raw);
    const std::string name(scheme.get());
    return ascii_iequals(name, "http") || ascii_iequals(name, "https");
}

// Everything that stays the same for every request of one sweep. False when
// libcurl refuses a setting: then nothing is requested at all.
bool configure(CURL *easy, Exchange &exchange, qint64 timeout_seconds)
{
    const long timeout = static_cast<long>(std::min(timeout_seconds, max_timeout_seconds));
    const std::string agent = user_agent().toStdString();
    bool ok = true;
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
#if LIBCURL_VERSION_NUM >= 0x075500
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
#else
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
    // Redirects are followed here, so every target's scheme is checked and
    // the response that decides is always known.
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    set(curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout));
    // No byte for `timeout` seconds ends the request; the whole exchange is
    // not bounded, the body is cut short instead.
    set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout));
    // A proxy's answer to CONNECT is not the site's head.
    set(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange));
    set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress));
    set(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange));
    set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
    return ok;
}

// One URL, with its redirects; true when the final response is 200 to 399.
bool check_one(CURL *easy, Exchange &exchange, const QString &url)
{
    const UrlHandle target(curl_url());
    if (!target)
        return false;
    const QByteArray start = url.toUtf8();
    if (curl_url_set(target.get(), CURLUPART_URL, start.constData(), start_url_flags) != CURLUE_OK)
        return false;
    for (int redirects = 0;; ++redirects) {
        if (!is_web_scheme(target.get()) || exchange.cancel_requested())
            return false;
        if (curl_easy_setopt(easy, CURLOPT_CURLU, target.get()) != CURLE_OK)
            return false;
        exchange.begin();
        // Its result does not matter once the head is in: a body cut short,
        // by us or by the server, leaves the status standing.
        curl_easy_perform(easy);
        if (exchange.cancelled || !exchange.head_complete)
            return false;
        if (!exchange.redirects())
            return exchange.status >= 200 && exchange.status < 400;
        if (redirects == max_redirects)
            return false;
        if (curl_url_set(target.get(), CURLUPART_URL, exchange.location.c_str(),
                         redirect_url_flags) != CURLUE_OK)
            return false;
    }
}

} // namespace

CheckResult check_sites(const QStringList &urls, qint64 timeout_seconds,
                        const std::atomic<bool> *cancel)
{
    CheckResult result;
    int done = 0;
    try {
        if (timeout_seconds <= 0)
            return {{}, urls};
        // Connections stay open from one URL to the next of this sweep only.
        const EasyHandle easy(curl_easy_init());
        Exchange exchange;
        exchange.cancel = cancel;
        if (!easy || !configure(easy.get(), exchange, timeout_seconds))
            return {{}, urls};
        for (; done < urls.size(); ++done) {
            const QString &url = urls.at(done);
            const bool available =
                !exchange.cancel_requested() && check_one(easy.get(), exchange, url);
            // The URL handle of that check is gone; the easy handle must not keep it.
            curl_easy_setopt(easy.get(), CURLOPT_CURLU, static_cast<CURLU *>(nullptr));
            (available ? result.available : result.unavailable).append(url);
        }
        return result;
    } catch (...) {
        // Whatever was not decided counts as unavailable.
        result.unavailable.append(urls.mid(done));
        return result;
    }
}

} // namespace korvane
