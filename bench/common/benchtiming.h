#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// The median of times.
inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of runs of work, in milliseconds.
inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        const auto finish = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(finish - begin).count());
    }
    return median(std::move(times));
}

// One row of a benchmark's table: name  time  baseline  ratio.
inline void row(const char* name, double time, double baseline)
{
    std::printf("%-28s %9.3f ms %9.3f ms %8.1fx\n", name, time, baseline, time / baseline);
}
