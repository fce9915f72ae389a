/*
 * Turns measured figures into tab-separated summary rows and reads CPU time and memory of
 * processes from the system. A caller fills a Row, and print_row takes it through verdict and the
 * text cleaning to one flushed line on standard output. The readers report failure as -1 and never
 * as an exception of their own, so a caller has to test for a negative before doing arithmetic.
 * prepare_process changes the environment and a limit of the whole process, so it has to run
 * before code that reads either.
 */
#include "bench/bench_common.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace korvane::bench {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts the function's own copy, so the caller's order is kept. {4, 1, 3, 2} becomes 1, 2, 3,
    // 4 with mid = 2, and gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string verdict(const Row &row)
{
    // Tested before the goal, since a failed row may still hold the default value 0, which would
    // pass a value_below goal.
    if (!row.error.empty())
        return "ERROR";
    switch (row.goal.kind) {
    case Goal::Kind::none:
        return "info";
    case Goal::Kind::ratio_at_most:
        // A negative ratio means there was no baseline, and counts as a miss rather than as a very
        // good figure.
        return row.ratio >= 0 && row.ratio <= row.goal.limit ? "met" : "MISSED";
    case Goal::Kind::value_at_most:
        return row.value <= row.goal.limit ? "met" : "MISSED";
    case Goal::Kind::value_below:
        return row.value < row.goal.limit ? "met" : "MISSED";
    }
    return "?";
}

void print_row(const Row &row)
{
    // A tab or newline inside a text would shift the columns or split the row; an empty text
    // becomes "-" so that no column is blank.
    const auto clean = [](std::string text) {
        std::replace(text.begin(), text.end(), '\t', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text.empty() ? std::string("-") : text;
    };
    const std::string note = row.error.empty() ? row.note : row.error;
    // Through the same stream as Google Benchmark's report, so the two
    // never share a line.
    std::cout << "@row\t" << clean(row.measure) << '\t' << clean(row.error.empty() ? row.ours : "-")
              << '\t' << clean(row.baseline) << '\t'
              << (row.ratio >= 0 && row.error.empty() ? format_ratio(row.ratio) : "-") << '\t'
              << clean(row.goal.text) << '\t' << verdict(row) << '\t' << clean(note) << std::endl;
}

namespace {
std::string printf_string(const char *format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
} // namespace

std::string format_ms(double ms)
{
    // The limits are tested before rounding, so 0.9996 still takes this branch and prints as
    // "1.000 ms".
    if (ms < 1)
        return printf_string("%.3f ms", ms);
    if (ms < 100)
        return printf_string("%.2f ms", ms);
    return printf_string("%.0f ms", ms);
}

std::string format_us(double us)
{
    return printf_string("%.1f us", us);
}
std::string format_kib(double kib)
{
    return kib >= 10240 ? printf_string("%.1f MiB", kib / 1024) : printf_string("%.0f KiB", kib);
}
std::string format_percent(double percent)
{
    return printf_string("%.2f %%", percent);
}
std::string format_ratio(double ratio)
{
    return printf_string("%.2fx", ratio);
}

long proc_status_kib(const std::string &pid, const char *field)
{
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    // The colon makes the whole field name match, not just its beginning. strtol then skips the
    // blanks before the number and stops at the unit.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

long long proc_cpu_ticks(long long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields count from after its ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the ')' and the blank after it, so the first field read is the state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = -1;
    long long stime = -1;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int number = 3; fields >> field; ++number) {
        if (number == 14)
            utime = std::atoll(field.c_str());
        if (number == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    // Both start at -1, so a text that ends before field 15 gives -1 and not a partial sum.
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

long long process_cpu_ns(long long pid)
{
    clockid_t clock = 0;
    timespec now{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 ||
        clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool reset_peak_rss()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    // Without the flush a refused write would still sit in the buffer, and the stream would look
    // good on return.
    out.flush();
    return static_cast<bool>(out);
}

void prepare_process()
{
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    setenv("NO_PROXY", "*", 1);
    setenv("no_proxy", "*", 1);
    rlimit limit{};
    // Raising the soft limit up to the hard one needs no privilege. If it fails, the old limit
    // stays.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace korvane::bench
