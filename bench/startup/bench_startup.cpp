// Start-up of the desktop program against a bare Qt WebEngine program that shows the same local
// page. Prints rows of
//   name  value  baseline  ratio (or difference)
// with each baseline measured in the same run: the time from start to the painted start page,
// the time with a full story opened against none, and the main process's peak memory.
#include "bench/story/fullstory.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "story/story.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs a program to its end. The time is that of its first line on standard output, which both
// programs write once the picture of the painted page is saved; the peak memory is that of the
// whole run.
Run RunProgram(const std::vector<std::string>& arguments, const std::string& home)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0)
        return Run();
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("VELMORA_HOME", home.c_str(), 1);
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        if (!freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    Run run;
    char byte = 0;
    while (read(output[0], &byte, 1) == 1 && byte != '\n') { }
    const auto painted = std::chrono::steady_clock::now();
    while (read(output[0], &byte, 1) == 1) { }
    close(output[0]);
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(painted - begin).count();
    run.peakMegabytes = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The median time and the median peak memory of several runs; the first run warms the caches.
Run Measure(const std::vector<std::string>& arguments, const std::string& home)
{
    RunProgram(arguments, home);
    std::vector<double> times;
    std::vector<double> memory;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = RunProgram(arguments, home);
        if (!run.ok) {
            std::fprintf(stderr, "bench_startup: %s failed\n", arguments[0].c_str());
            std::exit(1);
        }
        times.push_back(run.seconds);
        memory.push_back(run.peakMegabytes);
    }
    std::sort(times.begin(), times.end());
    std::sort(memory.begin(), memory.end());
    Run median;
    median.seconds = times[kRuns / 2];
    median.peakMegabytes = memory[kRuns / 2];
    median.ok = true;
    return median;
}

bool WriteFullStory(const std::string& path)
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    CStory story;
    BuildFullStory(story.Data());
    story.SetPath(path);
    const bool saved = story.SaveStory() == 0;
    // Closes the file, so that the program opens it as a user's file, not one to recover.
    Tovask::DeviceManagerHolder::Instance().Unregister(Tovask::kDbDevicePath);
    return saved;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/velmora-bench-start-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    // One 800 x 600 screen: the program's window and the bare view are of the same size.
    const std::string screens = folder + "/screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, )"
                           << R"("width": 800, "height": 600, "logicalDpi": 96}]})"
                           << "\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    // The engine wants a private runtime folder.
    const std::string runtime = folder + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const std::string page = std::string("file://") + VELMORA_START_PAGE;
    const std::string home = folder + "/home";
    fs::create_directory(home);
    std::ofstream(home + "/config.txt") << "/config/browser/start " << page << "\n"
                                        << "/config/system/log false\n";
    const std::string story = folder + "/full.db";
    if (!WriteFullStory(story))
        return 1;
    const std::string shot = folder + "/shot.png";

    const Run bare = Measure({ BARE_WEBPAGE, page, shot }, home);
    const Run none = Measure({ VELMORA_PROGRAM, "--panel", "--screenshot", shot }, home);
    const Run full = Measure({ VELMORA_PROGRAM, "--panel", "--screenshot", shot, story }, home);

    std::printf("# targets: start within 1.3x of the bare program, a full story within +0.25 s, "
                "peak memory within +25 MB\n");
    std::printf("%-30s %10s %10s %9s\n", "name", "value", "baseline", "ratio");
    std::printf("%-30s %8.3f s %8.3f s %8.2fx\n", "start to painted start page", none.seconds,
        bare.seconds, none.seconds / bare.seconds);
    std::printf("%-30s %8.3f s %8.3f s %+8.3f s\n", "open full story vs none", full.seconds,
        none.seconds, full.seconds - none.seconds);
    std::printf("%-30s %7.1f MB %7.1f MB %+7.1f MB\n", "peak memory vs bare", none.peakMegabytes,
        bare.peakMegabytes, none.peakMegabytes - bare.peakMegabytes);
    std::printf("%-30s %7.1f MB %7.1f MB %+7.1f MB\n", "peak memory, full story",
        full.peakMegabytes, bare.peakMegabytes, full.peakMegabytes - bare.peakMegabytes);
    fs::remove_all(folder);
    return 0;
}
