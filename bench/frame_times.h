#pragma once
// The pace of a round from the moment each of its frames was seen (one pixel a frame): the
// frame period's median and 10th and 90th percentiles, and pixels per second from the first
// frame to the last. Shared by the benchmarks that time rounds.

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/percentile.h"

struct FramePace {
    double medianMs = 0;
    double p10Ms = 0;
    double p90Ms = 0;
    double pixelsPerSecond = 0;
};

// Needs at least two frames.
inline FramePace PaceOf(const std::vector<std::chrono::steady_clock::time_point>& frames) {
    std::vector<double> periods;
    for (size_t i = 1; i < frames.size(); ++i)
        periods.push_back(
            std::chrono::duration<double, std::milli>(frames[i] - frames[i - 1]).count());
    const double spanMs =
        std::chrono::duration<double, std::milli>(frames.back() - frames.front()).count();
    std::sort(periods.begin(), periods.end());
    return {Percentile(periods, 0.5), Percentile(periods, 0.1), Percentile(periods, 0.9),
            1000.0 * static_cast<double>(periods.size()) / spanMs};
}
