#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

// The number of threads of this process.
inline int ThreadCount()
{
    // A sanitizer starts a helper thread of its own with the first thread the program creates:
    // have it started before anything is counted.
    static const bool helperStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helperStarted;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Threads that were just started or joined may take a moment to show in /proc.
inline int SettledThreadCount(int expected)
{
    int count = ThreadCount();
    for (int attempt = 0; attempt < 100 && count != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadCount();
    }
    return count;
}
