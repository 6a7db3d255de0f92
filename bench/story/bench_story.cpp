// Benchmarks of the story core over a full-capacity story. Prints rows:
//   name  time  baseline  ratio
// with each baseline measured in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/story/fullstory.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/charactercount.h"
#include "panel/core/compositeselection.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "story/timeallocation.h"

namespace fs = std::filesystem;

namespace {

// The mean of several runs, in milliseconds: for saves, whose checkpoints come every few runs.
double MeasureMean(int runs, const std::function<void()>& work)
{
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::milli>(end - begin).count();
    }
    return total / runs;
}

// The median of several runs, in milliseconds.
double Measure(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Row(const char* name, double time, double baseline)
{
    std::printf("%-28s %9.3f ms %9.3f ms %8.1fx\n", name, time, baseline, time / baseline);
}

void WritePlain(const std::string& path, const void* data, std::size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || fdatasync(fd) != 0)
        std::abort();
    close(fd);
}

void ReadPlain(const std::string& path, void* data, std::size_t size)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || read(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);
}

// 64 MiB of GBK text: Chinese characters, punctuation marks, ASCII and line breaks.
std::string SampleText()
{
    const std::string pieces[] = { "\xD6\xD0\xCE\xC4", "\xA3\xAC", "\xA1\xA3", "abc ", "\r\n",
        "\xB5\xDA\xD2\xBB\xD5\xC2", "\xA1\xB0\xC4\xE3\xBA\xC3\xA1\xB1" };
    std::mt19937 random(7);
    std::string text;
    text.reserve(64u << 20);
    while (text.size() < (64u << 20) - 16)
        text += pieces[random() % 7 < 4 ? 0 : random() % 7];
    return text;
}

} // namespace

int main()
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;

    CStory story;
    BuildFullStory(story.Data());
    const StoryData& data = story.Data();
    std::printf("# full story: %zu bytes; targets: save and load within 3x, overview and "
                "selection under 2 ms, count within 2x\n",
        sizeof(StoryData));
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");

    story.SetPath(folder + "/full.db");
    if (story.SaveStory() != 0)
        return 1;
    // Saves and plain writes take turns, so that both meet the same load on the disk; each save
    // changes a byte, as an edit would. The mean covers the checkpoints that come every few saves.
    double save = 0;
    double plainWrite = 0;
    constexpr int kSaves = 24;
    for (int i = 0; i < kSaves; ++i) {
        story.Data().parts[0].text.bytes[0] = static_cast<char>('a' + i % 26);
        save += MeasureMean(1, [&] {
            if (story.SaveStory() != 0)
                std::abort();
        });
        plainWrite
            += MeasureMean(1, [&] { WritePlain(folder + "/plain.bin", &data, sizeof data); });
    }
    Row("SaveStory", save / kSaves, plainWrite / kSaves);

    CStory loaded;
    auto buffer = std::make_unique<StoryData>();
    const double load = Measure(9, [&] { loaded.LoadStory(folder + "/full.db"); });
    const double plainRead
        = Measure(9, [&] { ReadPlain(folder + "/plain.bin", buffer.get(), sizeof data); });
    Row("LoadStory", load, plainRead);

    // A pass over the events touches the data the overview and the selection read.
    volatile std::size_t sink = 0;
    const double eventPass = Measure(51, [&] {
        sink
            += reinterpret_cast<std::uintptr_t>(std::memchr(data.events, 0x7F, sizeof data.events));
    });
    std::string overview;
    const std::string key = data.parts[4].chapters[4096].key.str();
    const double overviewTime = Measure(51, [&] { story.BuildChapterOverview(key, overview); });
    Row("BuildChapterOverview", overviewTime, eventPass);

    auto selection = std::make_unique<CompositeSelection>();
    selection->periodSpan = data.span;
    const double selectionTime = Measure(51, [&] { selection->RebuildSelection(data); });
    Row("RebuildSelection", selectionTime, eventPass);

    NewStoryAnswers answers;
    answers.parts = kMaxParts;
    answers.chaptersPerPart = kMaxChapters;
    const double build = Measure(5, [&] { NewStoryBuilder::Build(answers, *buffer); });
    const double zero = Measure(5, [&] { std::memset(buffer.get(), 0, sizeof *buffer); });
    Row("NewStory 8x8192", build, zero);

    const DayTime partStart = SpanText::ParseStamp(data.parts[3].span.start);
    const DayTime partEnd = SpanText::ParseStamp(data.parts[3].span.end) + 30.0;
    const double retime
        = Measure(9, [&] { TimeAllocation::SaveTimes(story.Data(), 3, -1, partStart, partEnd); });
    const double chapterPass = Measure(
        9, [&] { std::memset(story.Data().parts[3].chapters, 0, sizeof data.parts[3].chapters); });
    Row("SaveTimes of a part", retime, chapterPass);

    const std::string text = SampleText();
    long long counted = 0;
    const double count = Measure(9, [&] { counted += CharacterCount::Count(text); });
    const double scan = Measure(9, [&] {
        sink += reinterpret_cast<std::uintptr_t>(std::memchr(text.data(), 0, text.size()));
    });
    Row("character count 64 MiB", count, scan);

    Tovask::DeviceManagerHolder::Destroy();
    fs::remove_all(folder);
    return counted > 0 ? 0 : 1;
}
