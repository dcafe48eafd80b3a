#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace vrk::bench {

// A figure over its target marks the benchmark's counter "missed", says so on standard error,
// and makes exit_status() 1.
void require(benchmark::State& state, const std::string& figure, double value, double target);

// For a benchmark run as several repetitions, each a fresh start: the figure is judged by the
// median of its repetitions, once all benchmarks have run, so that one disturbed repetition on
// a shared machine does not decide. `figure` names it apart from the other figures.
void require_median(const std::string& figure, double value, double target);

// Judges the medians, then gives 1 when any figure missed its target, 0 otherwise; main()
// returns it after benchmark::RunSpecifiedBenchmarks().
int exit_status();

} // namespace vrk::bench
