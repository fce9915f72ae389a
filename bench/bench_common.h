#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Shared by every benchmark program: the summary rows that tools/bench.sh
// gathers into one table, a few statistics, and looks into /proc.
namespace korvane::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values);

// How a figure is held against its goal.
struct Goal {
    enum class Kind { none, ratio_at_most, value_at_most, value_below };
    Kind kind = Kind::none;
    double limit = 0;
    std::string text; // as printed, e.g. "<= 1.5x socket loop"

    static Goal ratio_at_most(double limit, std::string text)
    {
        return {Kind::ratio_at_most, limit, std::move(text)};
    }
    static Goal value_at_most(double limit, std::string text)
    {
        return {Kind::value_at_most, limit, std::move(text)};
    }
    static Goal value_below(double limit, std::string text)
    {
        return {Kind::value_below, limit, std::move(text)};
    }
    static Goal info() { return {Kind::none, 0, "-"}; }
};

struct Row {
    std::string measure;
    double value = 0;     // compared with value goals
    std::string ours;     // the figure as printed, with its unit
    std::string baseline; // "-" when there is none
    double ratio = -1;    // ours / baseline; negative when there is none
    Goal goal;
    std::string note;
    std::string error; // set when the figure could not be taken
};

// One line per row on standard output, tab separated, starting with "@row".
void print_row(const Row &row);
std::string verdict(const Row &row);

std::string format_ms(double ms);
std::string format_us(double us);
std::string format_kib(double kib);
std::string format_percent(double percent);
std::string format_ratio(double ratio);

// Fields of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
long proc_status_kib(const std::string &pid, const char *field);
// utime + stime of /proc/<pid>/stat in clock ticks; -1 when unreadable.
long long proc_cpu_ticks(long long pid);
// CPU time of a whole process in nanoseconds, from its CPU-time clock; -1
// when it cannot be read. Much finer than the clock ticks of /proc.
long long process_cpu_ns(long long pid);
// Resets this process's peak resident size; false when not allowed.
bool reset_peak_rss();

// Proxies would route loopback requests elsewhere: every benchmark program
// clears them before anything else, and raises its open-file limit.
void prepare_process();

} // namespace korvane::bench
