#pragma once

// libcurl, loaded at the first sweep instead of at the program's start: with
// its TLS, Kerberos, LDAP and SSH libraries it is a third of what the
// program would load before its window shows, and the first sweep runs on
// the worker's thread anyway.

#include <curl/curl.h>

namespace korvane {

// The functions of libcurl the sweep calls, by the names libcurl gives them
// without the curl_ prefix.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_duphandle) easy_duphandle = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// libcurl, loaded and set up (curl_global_init) by the first call from any
// thread, and kept for the process; null when it cannot be loaded, and then
// every sweep finds its sites unavailable.
const CurlLibrary *curl_library();

} // namespace korvane
