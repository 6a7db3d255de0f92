#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

// The number of threads of this process.
inline int ThreadCount()
{
    // A sanitizer starts a helper thread of its own with the first thread the program creates:
    // have it started before anything is counted.
    static const bool helperStarted = [] {
        pid_t starter = 0;
        std::thread([&starter] { starter = static_cast<pid_t>(syscall(SYS_gettid)); }).join();
        // A joined thread can linger in /proc for a moment: wait until this one is gone.
        const std::string task = "/proc/self/task/" + std::to_string(starter);
        for (int attempt = 0; attempt < 500 && std::filesystem::exists(task); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

// Threads that were just started or joined may take a moment to show in /proc (longer on a loaded
// machine): wait up to ten seconds for the count expected.
inline int SettledThreadCount(int expected)
{
    int count = ThreadCount();
    for (int attempt = 0; attempt < 1000 && count != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadCount();
    }
    return count;
}
