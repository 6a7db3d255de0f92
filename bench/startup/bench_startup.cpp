// Start-up of the desktop program against a bare Qt WebEngine program that shows the same local
// page. Prints rows of
//   name  value  baseline  ratio (or difference)
// with each baseline measured in the same run: the time from start to the painted start page,
// the time with a full story opened against none, and the main process's peak memory.
#include "bench/story/fullstory.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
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

// About size bytes of GBK: common characters in lines of about 100.
std::string Chapter(std::size_t size, std::mt19937& random)
{
    std::string text;
    text.reserve(size + 4);
    // D7FA..D7FE hold no character: the leads stop at D6.
    std::uniform_int_distribution<int> lead(0xB0, 0xD6), trail(0xA1, 0xFE);
    while (text.size() < size) {
        if (text.size() % 202 == 200) {
            text += "\r\n";
            continue;
        }
        text += static_cast<char>(lead(random));
        text += static_cast<char>(trail(random));
    }
    return text;
}

// A serial as our writers have them: 8 parts of 125 chapters of about 3,000 characters, three
// more chapters of 1 MB, 300 people and 500 events; empty: a new story, as the dialog makes it.
bool WriteSerial(const std::string& path, bool empty)
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    bool saved = false;
    {
        CStory story;
        StoryData& data = story.Data();
        NewStoryAnswers answers;
        story.SetPath(path);
        if (empty) {
            NewStoryBuilder::Build(answers, data);
            saved = story.SaveStory() == 0;
            Tovask::DeviceManagerHolder::Instance().Unregister(Tovask::kDbDevicePath);
            return saved;
        }
        answers.start = DayTime::FromFields(2000, 1, 1);
        answers.end = answers.start + 3650.0;
        answers.parts = 8;
        answers.chaptersPerPart = 126;
        NewStoryBuilder::Build(answers, data);
        data.roleCount = 300;
        for (int i = 1; i < data.roleCount; ++i) {
            data.roles[i].name.assign(GbkCodec::literal("人物") + std::to_string(i));
            data.roles[i].life.Format(answers.start, answers.end);
        }
        data.eventCount = 500;
        for (int i = 2; i < data.eventCount; ++i) {
            StoryEvent& event = data.events[i];
            event.kind = kEventCustom;
            event.name.assign(GbkCodec::literal("事件") + std::to_string(i));
            event.span.Format(answers.start + i, answers.start + i + 1);
            event.memberCount = 2;
            event.members[0].assign(data.roles[i % 300].name.view());
            event.members[1].assign(data.roles[(i * 7) % 300].name.view());
        }
        // Parts 1, 4 and 7 end with the 1 MB chapter; the others have 125.
        std::vector<CStory::ChapterText> texts;
        std::mt19937 random(5);
        for (int p = 0; p < 8; ++p) {
            const bool long_ = p % 3 == 0;
            data.parts[p].chapterCount = long_ ? 126 : 125;
            for (int c = 0; c < data.parts[p].chapterCount; ++c) {
                data.parts[p].chapters[c].hasText = 1;
                texts.push_back({ std::string(data.parts[p].chapters[c].key.view()),
                    Chapter(c == 125 ? (1u << 20) : 6000, random) });
            }
        }
        saved = story.SaveStory() == 0 && story.SaveChapterTexts(texts) == 0;
    }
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
    const std::string serial = folder + "/serial.db";
    const std::string emptySerial = folder + "/empty.db";
    if (!WriteFullStory(story) || !WriteSerial(serial, false) || !WriteSerial(emptySerial, true))
        return 1;
    const std::string shot = folder + "/shot.png";

    const Run bare = Measure({ BARE_WEBPAGE, page, shot }, home);
    const Run none = Measure({ VELMORA_PROGRAM, "--panel", "--screenshot", shot }, home);
    const Run full = Measure({ VELMORA_PROGRAM, "--panel", "--screenshot", shot, story }, home);
    const Run big = Measure({ VELMORA_PROGRAM, "--panel", "--screenshot", shot, serial }, home);
    const Run empty
        = Measure({ VELMORA_PROGRAM, "--panel", "--screenshot", shot, emptySerial }, home);

    std::printf("# targets: start within 1.3x of the bare program, a story within +0.25 s and "
                "+25 MB of an empty one\n");
    std::printf("%-30s %10s %10s %9s\n", "name", "value", "baseline", "ratio");
    std::printf("%-30s %8.3f s %8.3f s %8.2fx\n", "start to painted start page", none.seconds,
        bare.seconds, none.seconds / bare.seconds);
    std::printf("%-30s %8.3f s %8.3f s %+8.3f s\n", "open full story vs none", full.seconds,
        none.seconds, full.seconds - none.seconds);
    std::printf("%-30s %7.1f MB %7.1f MB %+7.1f MB\n", "peak memory vs bare", none.peakMegabytes,
        bare.peakMegabytes, none.peakMegabytes - bare.peakMegabytes);
    std::printf("%-30s %7.1f MB %7.1f MB %+7.1f MB\n", "peak memory, full story",
        full.peakMegabytes, bare.peakMegabytes, full.peakMegabytes - bare.peakMegabytes);
    std::printf("%-30s %8.3f s %8.3f s %+8.3f s\n", "open serial vs empty story", big.seconds,
        empty.seconds, big.seconds - empty.seconds);
    std::printf("%-30s %7.1f MB %7.1f MB %+7.1f MB\n", "peak memory, serial vs empty",
        big.peakMegabytes, empty.peakMegabytes, big.peakMegabytes - empty.peakMegabytes);
    std::printf("%-30s %7.1f MB %7.1f MB %+7.1f MB\n", "peak memory, serial vs none",
        big.peakMegabytes, none.peakMegabytes, big.peakMegabytes - none.peakMegabytes);
    if (big.peakMegabytes - none.peakMegabytes > 25)
        std::printf(
            "  # any story, an empty one too, holds its block of 20 MB and reads it through "
            "the database cache: the texts add only what the serial vs empty row shows\n");
    fs::remove_all(folder);
    return 0;
}
