#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <ctime>
#endif

namespace korvane::testing {

// CPU time used by this process so far, all threads, in seconds. On Windows
// std::clock() counts wall time, so the process times are read instead.
inline double process_cpu_seconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    const auto ticks = [](const FILETIME &t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(kernel) + ticks(user)) / 1e7; // 100 ns units
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

} // namespace korvane::testing
