#include "monitor/curl_library.h"

#include <QLibrary>

#include <mutex>

namespace korvane {

namespace {

// The name of libcurl's shared library as its ABI (version 4) is installed.
QString library_name()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("libcurl-4.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libcurl.4.dylib");
#else
    return QStringLiteral("libcurl.so.4");
#endif
}

template <typename Function> bool resolve(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

bool load(CurlLibrary &curl)
{
    // Kept loaded for the process, like a linked library.
    static QLibrary library(library_name());
    decltype(&::curl_global_init) global_init = nullptr;
    if (!resolve(library, "curl_global_init", global_init))
        return false;
    const bool all = resolve(library, "curl_easy_init", curl.easy_init) &&
                     resolve(library, "curl_easy_duphandle", curl.easy_duphandle) &&
                     resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
                     resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                     resolve(library, "curl_multi_init", curl.multi_init) &&
                     resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
                     resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
                     resolve(library, "curl_multi_perform", curl.multi_perform) &&
                     resolve(library, "curl_multi_poll", curl.multi_poll) &&
                     resolve(library, "curl_multi_cleanup", curl.multi_cleanup) &&
                     resolve(library, "curl_url", curl.url) &&
                     resolve(library, "curl_url_get", curl.url_get) &&
                     resolve(library, "curl_url_set", curl.url_set) &&
                     resolve(library, "curl_url_cleanup", curl.url_cleanup) &&
                     resolve(library, "curl_free", curl.free);
    // The global set-up runs once, under the lock of the first call; from
    // libcurl 7.84 on it is safe beside the program's other threads.
    return all && global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

const CurlLibrary *curl_library()
{
    static CurlLibrary curl;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(curl); });
    return loaded ? &curl : nullptr;
}

} // namespace korvane
