#include "monitor/site_check.h"

#include "monitor/curl_library.h"

#include <QByteArray>
#include <QUrl>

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

long tls_options()
{
    // Schannel fails a certificate whose revocation server it cannot reach
    // (a firewall, a captive portal, the server down); best effort fails
    // only one known to be revoked. Other TLS libraries ignore the flag.
    return CURLSSLOPT_REVOKE_BEST_EFFORT;
}

namespace {

using Clock = std::chrono::steady_clock;

// Loaded before the first handle is made (check_sites): every call below
// finds it.
const CurlLibrary &curl()
{
    return *curl_library();
}

// A long is 32 bits on Windows, and libcurl takes the connect timeout in
// milliseconds as a long; three weeks is "never" for a person at a desk.
constexpr qint64 max_timeout_ms = qint64{2000000} * 1000;
constexpr int max_redirects = 30;
// The status decides as soon as the final head is in. A short body is still
// read to its end so the next request to the same host can reuse the
// connection; anything longer or slower is dropped, never stored.
constexpr curl_off_t body_keep_bytes = curl_off_t{64} * 1024;
constexpr auto body_keep_time = std::chrono::milliseconds(1000);

// A typed URL and a Location value are both taken as a browser takes them:
// what may not stand in a request (a blank, a byte above ASCII) is
// percent-encoded, and a missing scheme is never guessed. A Location value
// is resolved against the URL that answered.
constexpr unsigned int url_flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME;

struct EasyDeleter {
    void operator()(CURL *handle) const { curl().easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct UrlDeleter {
    void operator()(CURLU *handle) const { curl().url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
    void operator()(char *text) const { curl().free(text); }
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
    // The wait for data is measured from the moment the connection is ready
    // (libcurl bounds the connect itself): the whole final head must come
    // within the timeout, then each piece of the body. A head dripping in
    // line by line, or a train of interim 1xx heads, does not hold the sweep
    // for ever.
    bool connected = false;
    Clock::time_point last_activity;

    // A new response begins (a new request, or a real head after a 1xx).
    void begin()
    {
        status = 0;
        head_complete = false;
        has_location = false;
        location.clear();
        content_length = -1;
        body_bytes = 0;
    }

    // A new request begins.
    void begin_request()
    {
        begin();
        cancelled = false;
        connected = false;
    }

    void heard() { last_activity = Clock::now(); }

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
            // 1xx: the real head follows, and an interim head is no answer,
            // so the wait for the final one goes on unchanged.
            if (exchange->status < 200)
                return length;
            exchange->heard();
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
    exchange->heard();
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

// Called once the connection (new or reused) is ready for the request.
int on_connected(void *data, char *, char *, int, int)
{
    auto *exchange = static_cast<Exchange *>(data);
    exchange->connected = true;
    exchange->heard();
    return CURL_PREREQFUNC_OK;
}

// A host beyond ASCII goes out in its ASCII (punycode) form, made here from
// UTF-8: libcurl would read the name in the locale's character set, which
// fails under the POSIX locale of a bare service or a fresh install, and a
// libcurl built without IDN (ours on Windows) sends the raw bytes. A host
// already in ASCII is left exactly as it is.
bool host_to_ascii(CURLU *url)
{
    char *raw = nullptr;
    if (curl().url_get(url, CURLUPART_HOST, &raw, 0) != CURLUE_OK)
        return true; // no host: the scheme check turns such a URL down
    const CurlString host(raw);
    const QByteArray name(host.get());
    if (std::all_of(name.cbegin(), name.cend(), [](char c) { return (c & 0x80) == 0; }))
        return true;
    const QByteArray ace = QUrl::toAce(QString::fromUtf8(name));
    return !ace.isEmpty() && curl().url_set(url, CURLUPART_HOST, ace.constData(), 0) == CURLUE_OK;
}

// libcurl would turn a blank in the query into '+'; a browser sends %20
// everywhere, and so do we.
bool set_url(CURLU *url, std::string text)
{
    for (std::size_t at = 0; (at = text.find(' ', at)) != std::string::npos; at += 3)
        text.replace(at, 1, "%20");
    return curl().url_set(url, CURLUPART_URL, text.c_str(), url_flags) == CURLUE_OK &&
           host_to_ascii(url);
}

bool is_web_scheme(CURLU *url)
{
    char *raw = nullptr;
    if (curl().url_get(url, CURLUPART_SCHEME, &raw, 0) != CURLUE_OK)
        return false;
    const CurlString scheme(raw);
    const std::string name(scheme.get());
    return ascii_iequals(name, "http") || ascii_iequals(name, "https");
}

struct MultiDeleter {
    void operator()(CURLM *handle) const { curl().multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// How often a request that waits looks at `cancel`.
constexpr auto cancel_slice = std::chrono::milliseconds(100);

// Everything that stays the same for every request of one sweep, set once on
// a template that each request copies. False when libcurl refuses a setting:
// then nothing is requested at all.
bool configure(CURL *easy, Exchange &exchange, std::chrono::milliseconds timeout)
{
    const std::string agent = user_agent().toStdString();
    bool ok = true;
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
#if LIBCURL_VERSION_NUM >= 0x075500
    set(curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
#else
    set(curl().easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
    set(curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
    // Redirects are followed here, so every target's scheme is checked and
    // the response that decides is always known.
    set(curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    set(curl().easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()));
    set(curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl().easy_setopt(easy, CURLOPT_SSL_OPTIONS, tls_options()));
    // The connect is bounded here; every wait for data after it is bounded
    // by the request loop, and the whole exchange is not (the body is cut
    // short instead).
    set(curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count())));
    // A proxy's answer to CONNECT is not the site's head.
    set(curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
    set(curl().easy_setopt(easy, CURLOPT_HEADERDATA, &exchange));
    set(curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
    set(curl().easy_setopt(easy, CURLOPT_WRITEDATA, &exchange));
    set(curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress));
    set(curl().easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange));
    set(curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
    set(curl().easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_connected));
    set(curl().easy_setopt(easy, CURLOPT_PREREQDATA, &exchange));
    return ok;
}

// The requests of one sweep. Each request gets an easy handle of its own,
// copied from the template, so that nothing libcurl counts per transfer (the
// retries on a kept-alive connection that died, the speed measurement)
// carries over to the next; connections stay open in the multi handle's
// pool from one request to the next of this sweep only.
class Sweep {
public:
    Sweep(std::chrono::milliseconds timeout, const std::atomic<bool> *cancel)
        : timeout_(timeout)
        , multi_(curl().multi_init())
        , template_(curl().easy_init())
    {
        exchange_.cancel = cancel;
        ready_ = multi_ && template_ && configure(template_.get(), exchange_, timeout);
    }

    bool ready() const { return ready_; }
    bool cancel_requested() { return exchange_.cancel_requested(); }

    // One URL, with its redirects; true when the final response is 200 to 399.
    bool check(const QString &url)
    {
        const UrlHandle target(curl().url());
        if (!target)
            return false;
        if (!set_url(target.get(), url.toUtf8().toStdString()))
            return false;
        for (int redirects = 0;; ++redirects) {
            if (!is_web_scheme(target.get()) || exchange_.cancel_requested())
                return false;
            if (!request(target.get()))
                return false;
            if (!exchange_.redirects())
                return exchange_.status >= 200 && exchange_.status < 400;
            if (redirects == max_redirects)
                return false;
            if (!set_url(target.get(), exchange_.location))
                return false;
        }
    }

private:
    // One request; true when its final head came in. A body cut short, by
    // us or by the server, leaves the status standing.
    bool request(CURLU *target)
    {
        const EasyHandle easy(curl().easy_duphandle(template_.get()));
        if (!easy || curl().easy_setopt(easy.get(), CURLOPT_CURLU, target) != CURLE_OK)
            return false;
        exchange_.begin_request();
        if (curl().multi_add_handle(multi_.get(), easy.get()) != CURLM_OK)
            return false;
        run();
        // Removed before the handle goes: a finished transfer leaves its
        // connection in the pool, an abandoned one closes it.
        curl().multi_remove_handle(multi_.get(), easy.get());
        return !exchange_.cancelled && exchange_.head_complete;
    }

    // Drives the transfer until it ends, is cancelled, or has waited for
    // data longer than the timeout.
    void run()
    {
        for (;;) {
            int running = 0;
            if (curl().multi_perform(multi_.get(), &running) != CURLM_OK || running == 0)
                return;
            if (exchange_.cancel_requested() ||
                (exchange_.head_complete && exchange_.body_done_with()))
                return;
            std::chrono::milliseconds wait = cancel_slice;
            if (exchange_.connected) {
                const auto idle = Clock::now() - exchange_.last_activity;
                if (idle >= timeout_)
                    return;
                wait =
                    std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(timeout_ - idle));
            }
            if (curl().multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()),
                                  nullptr) != CURLM_OK)
                return;
        }
    }

    const std::chrono::milliseconds timeout_;
    Exchange exchange_;
    const MultiHandle multi_;
    const EasyHandle template_;
    bool ready_ = false;
};

} // namespace

CheckResult check_sites(const QStringList &urls, std::chrono::milliseconds timeout,
                        const std::atomic<bool> *cancel)
{
    CheckResult result;
    int done = 0;
    try {
        if (timeout.count() <= 0)
            return {{}, urls};
        timeout = std::min(timeout, std::chrono::milliseconds(max_timeout_ms));
        // Without libcurl nothing can be requested.
        if (!curl_library())
            return {{}, urls};
        Sweep sweep(timeout, cancel);
        if (!sweep.ready())
            return {{}, urls};
        for (; done < urls.size(); ++done) {
            const QString &url = urls.at(done);
            const bool available = !sweep.cancel_requested() && sweep.check(url);
            (available ? result.available : result.unavailable).append(url);
        }
        return result;
    } catch (...) {
        // Whatever was not decided counts as unavailable.
        result.unavailable.append(urls.mid(done));
        return result;
    }
}

CheckResult check_sites(const QStringList &urls, qint64 timeout_seconds,
                        const std::atomic<bool> *cancel)
{
    if (timeout_seconds <= 0)
        return {{}, urls};
    const qint64 seconds = std::min(timeout_seconds, max_timeout_ms / 1000);
    return check_sites(urls, std::chrono::milliseconds(seconds * 1000), cancel);
}

} // namespace korvane
