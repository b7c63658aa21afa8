#pragma once
// The q-th quantile (0 to 1) of values sorted in ascending order, the nearest rank below:
// the benchmarks' medians and percentiles. Needs at least one value.

#include <cstddef>
#include <vector>

inline double Percentile(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
}
