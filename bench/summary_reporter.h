#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace korvane::bench {

// The console report as usual, and a copy of every run's counters, so the
// program can print its summary rows once all benchmarks have run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Tabular counters, never colour: the output is mostly read from files.
    SummaryReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    struct Result {
        std::map<std::string, double> counters;
        std::string error;
        bool found = false;

        double operator[](const std::string &name) const
        {
            const auto at = counters.find(name);
            return at == counters.end() ? -1 : at->second;
        }
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            Result result;
            result.found = true;
            for (const auto &[name, counter] : run.counters)
                result.counters[name] = counter.value;
            if (run.error_occurred)
                result.error = run.error_message.empty() ? "failed" : run.error_message;
            results_[run.benchmark_name()] = result;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The run registered under that name (the report adds "/iterations:N"
    // and the like); `found` is false when it did not run, `error` is set
    // when it failed.
    Result result(const std::string &name) const
    {
        for (const auto &[full, result] : results_) {
            if (full == name || full.compare(0, name.size() + 1, name + "/") == 0)
                return result;
        }
        return Result{};
    }

private:
    std::map<std::string, Result> results_;
};

} // namespace korvane::bench
