#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace korvane::bench {

// Registers a benchmark that takes its own time (SetIterationTime) over a
// fixed number of iterations, reported in milliseconds: how every benchmark
// here runs.
template <class Function, class... Args>
void register_timed(const std::string &name, int iterations, Function &&function, Args &&...args)
{
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Function>(function),
                                 std::forward<Args>(args)...)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
}

} // namespace korvane::bench
