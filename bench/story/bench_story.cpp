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

#include "bench/common/benchtiming.h"
#include "bench/story/fullstory.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/charactercount.h"
#include "panel/core/compositeselection.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "story/timeallocation.h"

namespace fs = std::filesystem;

namespace {

// The cheapest durable save of the same bytes: written over the file in place (no O_TRUNC, which
// costs about 1.5x on this disk) and synced.
void WritePlain(const std::string& path, const void* data, std::size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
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
    std::printf(
        "# full story: %zu bytes; targets: commit within 2x and file whole within 4x of a "
        "plain write+fdatasync of the block, worst save within 3x of the median, a save "
        "with nothing changed within 3x of a memcmp of the block, a 10 KB text (the window's "
        "save, with its history) within 3x, info "
        "within 1.5x of a bare read, load within 3x, overview and selection under 2 ms, "
        "count within 2x\n",
        sizeof(StoryData));
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");

    story.SetPath(folder + "/full.db");
    if (story.SaveStory() != 0)
        return 1;
    // The window's save of an edit: the commit the user waits for, then the checkpoint (on a
    // worker thread) until the file alone is whole. Saves and plain writes of the block take
    // turns, so that both meet the same load on the disk.
    story.SetCheckpointAfterSave(false);
    std::vector<double> commits, wholes, plainWrites;
    for (int i = 0; i < 50; ++i) {
        story.Data().parts[0].text.bytes[0] = static_cast<char>('a' + i % 26);
        const auto begin = std::chrono::steady_clock::now();
        if (story.SaveStory() != 0)
            std::abort();
        const auto committed = std::chrono::steady_clock::now();
        if (CStory::MakeFileWhole(story.Path()) != 0)
            std::abort();
        const auto whole = std::chrono::steady_clock::now();
        commits.push_back(std::chrono::duration<double, std::milli>(committed - begin).count());
        wholes.push_back(std::chrono::duration<double, std::milli>(whole - begin).count());
        plainWrites.push_back(
            medianMs(1, [&] { WritePlain(folder + "/plain.bin", &data, sizeof data); }));
    }
    const double plainWrite = median(plainWrites);
    row("save 1 place: commit", median(commits), plainWrite);
    row("save 1 place: file whole", median(wholes), plainWrite);
    if (median(commits) > 2 * plainWrite)
        std::printf("  # each save of the 20 MB block logs about 42 MB (the freed overflow pages "
                    "and the new ones) with checksums; the baseline writes the block once in "
                    "place\n");
    row("worst of 50 saves", *std::max_element(wholes.begin(), wholes.end()), median(wholes));
    {
        // Nothing changed: what any save must do at least is compare the block with the one the
        // file holds.
        const auto saved = std::make_unique<StoryData>(story.Data());
        int same = 0;
        const double compare = medianMs(
            21, [&] { same += std::memcmp(saved.get(), &story.Data(), sizeof(StoryData)) == 0; });
        if (same == 0)
            std::abort();
        row("save, nothing changed", medianMs(21, [&] { story.SaveStory(); }), compare);
    }

    // A chapter text of 10 KB for a chapter already marked as having one: only its record.
    const std::string textKey = data.parts[1].chapters[7].key.str();
    story.Data().parts[1].chapters[7].hasText = 1;
    if (story.SaveStory() != 0 || CStory::MakeFileWhole(story.Path()) != 0)
        return 1;
    std::string chapterText(10 * 1024, '\xB0');
    std::vector<double> texts, textWholes, plainTexts;
    for (int i = 0; i < 21; ++i) {
        chapterText[0] = static_cast<char>('a' + i % 26);
        const auto begin = std::chrono::steady_clock::now();
        // The window's save: the text it replaces goes to the chapter's history first.
        if (ChapterHistory::SaveChapterText(story, textKey, chapterText) != 0)
            std::abort();
        const auto committed = std::chrono::steady_clock::now();
        CStory::MakeFileWhole(story.Path());
        const auto whole = std::chrono::steady_clock::now();
        texts.push_back(std::chrono::duration<double, std::milli>(committed - begin).count());
        textWholes.push_back(std::chrono::duration<double, std::milli>(whole - begin).count());
        plainTexts.push_back(medianMs(
            1, [&] { WritePlain(folder + "/plain.txt", chapterText.data(), chapterText.size()); }));
    }
    row("10 KB text: commit", median(texts), median(plainTexts));
    row("10 KB text: file whole", median(textWholes), median(plainTexts));
    if (median(texts) > 3 * median(plainTexts))
        std::printf("  # the window's save writes the old text to the history file and the new "
                    "one to the story, each in a logged transaction with its own sync; the "
                    "baseline is one in-place write and fdatasync\n");
    if (story.CloseFile() != 0)
        return 1;

    // The command on the whole story against a process that reads the file once.
    const std::string info
        = std::string("'" VELMORA_STORY_COMMAND "' info '") + story.Path() + "' >/dev/null";
    const std::string cat = "cat '" + story.Path() + "' >/dev/null";
    const double command = medianMs(9, [&] {
        if (std::system(info.c_str()) != 0)
            std::abort();
    });
    const double bareRead = medianMs(9, [&] { (void)std::system(cat.c_str()); });
    row("velmora-story info", command, bareRead);

    CStory loaded;
    auto buffer = std::make_unique<StoryData>();
    const double load = medianMs(9, [&] { loaded.LoadStory(folder + "/full.db"); });
    const double plainRead
        = medianMs(9, [&] { ReadPlain(folder + "/plain.bin", buffer.get(), sizeof data); });
    row("LoadStory", load, plainRead);

    // A pass over the events touches the data the overview and the selection read.
    volatile std::size_t sink = 0;
    const double eventPass = medianMs(51, [&] {
        sink
            += reinterpret_cast<std::uintptr_t>(std::memchr(data.events, 0x7F, sizeof data.events));
    });
    std::string overview;
    const std::string key = data.parts[4].chapters[4096].key.str();
    const double overviewTime = medianMs(51, [&] { story.BuildChapterOverview(key, overview); });
    row("BuildChapterOverview", overviewTime, eventPass);

    auto selection = std::make_unique<CompositeSelection>();
    selection->periodSpan = data.span;
    const double selectionTime = medianMs(51, [&] { selection->RebuildSelection(data); });
    row("RebuildSelection", selectionTime, eventPass);

    NewStoryAnswers answers;
    answers.parts = kMaxParts;
    answers.chaptersPerPart = kMaxChapters;
    const double build = medianMs(5, [&] { NewStoryBuilder::Build(answers, *buffer); });
    const double zero = medianMs(5, [&] { std::memset(buffer.get(), 0, sizeof *buffer); });
    row("NewStory 8x8192", build, zero);

    const DayTime partStart = SpanText::ParseStamp(data.parts[3].span.start);
    const DayTime partEnd = SpanText::ParseStamp(data.parts[3].span.end) + 30.0;
    const double retime
        = medianMs(9, [&] { TimeAllocation::SaveTimes(story.Data(), 3, -1, partStart, partEnd); });
    const double chapterPass = medianMs(
        9, [&] { std::memset(story.Data().parts[3].chapters, 0, sizeof data.parts[3].chapters); });
    row("SaveTimes of a part", retime, chapterPass);

    const std::string text = SampleText();
    long long counted = 0;
    const double count = medianMs(9, [&] { counted += CharacterCount::Count(text); });
    const double scan = medianMs(9, [&] {
        sink += reinterpret_cast<std::uintptr_t>(std::memchr(text.data(), 0, text.size()));
    });
    row("character count 64 MiB", count, scan);
    CharacterCount::ForceSse2(true);
    const double countSse2 = medianMs(9, [&] { counted += CharacterCount::Count(text); });
    CharacterCount::ForceSse2(false);
    row("character count 64 MiB, SSE2 walk", countSse2, scan);

    Tovask::DeviceManagerHolder::Destroy();
    fs::remove_all(folder);
    return counted > 0 ? 0 : 1;
}
