#pragma once
// Delays measured in microseconds, and the figures a table shows of them: their number, the
// median and the 90th and 99th percentiles.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

using DelaysUs = std::vector<uint32_t>;

inline uint32_t MicrosecondsBetween(std::chrono::steady_clock::time_point from,
                                    std::chrono::steady_clock::time_point to) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
    return static_cast<uint32_t>(std::clamp<int64_t>(us, 0, UINT32_MAX));
}

struct DelayFigures {
    size_t count = 0;
    double medianMs = 0;
    double p90Ms = 0;
    double p99Ms = 0;
};

inline DelayFigures FiguresOf(DelaysUs delays) {
    if (delays.empty()) return {};
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) {
        return delays[static_cast<size_t>(q * static_cast<double>(delays.size() - 1))] / 1000.0;
    };
    return {delays.size(), at(0.5), at(0.9), at(0.99)};
}
