// How every ratio of the benchmarks is quoted: the min and the median of
// five repetitions, each repetition a full run of alternated blocks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline void five_repetitions_min_median(benchmark::internal::Benchmark *b)
{
    // The median comes with Google Benchmark's own aggregates.
    b->Repetitions(5)->ComputeStatistics(
        "min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}
