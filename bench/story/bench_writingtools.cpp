// Benchmarks of the writing tools over chapter texts in a story file. Prints rows:
//   name  time  baseline  ratio
// with each baseline measured in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/common/benchtiming.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/charactercount.h"
#include "panel/core/livecount.h"
#include "panel/core/storyfind.h"
#include "panel/core/storyreplace.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

namespace fs = std::filesystem;

namespace {

// GBK text of about size bytes in lines of about 600 bytes; every hitEvery bytes holds name.
// The characters around it make byte pairs that would match name across a character boundary
// if the search ignored where characters start.
std::string Chapter(
    std::size_t size, std::mt19937& random, const std::string& name, std::size_t hitEvery)
{
    const std::string pieces[]
        = { GbkCodec::literal("中文"), GbkCodec::literal("，"), GbkCodec::literal("。"), "abc ",
              GbkCodec::literal("第一章"), GbkCodec::literal("“你好”"), GbkCodec::literal("林") };
    std::string text;
    text.reserve(size + 64);
    std::size_t line = 0, nextHit = hitEvery;
    while (text.size() < size) {
        text += pieces[random() % 7];
        if (text.size() - line > 600) {
            text += "\r\n";
            line = text.size();
        }
        if (text.size() >= nextHit) {
            text += name;
            nextHit += hitEvery;
        }
    }
    return text;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

int main()
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    char pattern[] = "/tmp/velmora-bench-tools-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    std::printf("# targets: find within 3x of reading and one memmem pass, live count under 5 ms, "
                "replace within 3x of storing the texts\n");
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    const std::string name = GbkCodec::literal("林儿");
    std::mt19937 random(7);

    // Find: 1024 chapters of 64 KiB, 64 MiB in all.
    {
        CStory story;
        NewStoryAnswers answers;
        answers.parts = 1;
        answers.chaptersPerPart = 1024;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(folder + "/find.db");
        Check(story.SaveStory() == 0);
        StoryPart& part = story.Data().parts[0];
        for (int c = 0; c < part.chapterCount; ++c) {
            part.chapters[c].hasText = 1;
            Check(story.SaveChapterText(
                      part.chapters[c].key.view(), Chapter(64 * 1024, random, name, 16 * 1024))
                == 0);
        }
        std::size_t hits = 0;
        const double find
            = medianMs(5, [&] { hits = StoryFind::FindInStory(story, name, {}).size(); });
        std::size_t found = 0;
        const double baseline = medianMs(5, [&] {
            std::string text;
            found = 0;
            for (int c = 0; c < part.chapterCount; ++c) {
                story.LoadChapterText(part.chapters[c].key.view(), text);
                for (const char *at = text.data(), *end = at + text.size();
                     (at = static_cast<const char*>(
                          memmem(at, end - at, name.data(), name.size())));
                     at += name.size())
                    ++found;
            }
        });
        Check(hits >= 4 * 1024 && found >= hits);
        row("find 64 MiB", find, baseline);
    }

    // Live count: one keystroke in a line of a 1 MB chapter, the line encoded as the editor does.
    {
        const std::string text = Chapter(1 << 20, random, name, 1 << 30);
        std::vector<std::string> lines;
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t end = std::min(text.find("\r\n", from), text.size());
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        LiveCount live;
        live.Reset(std::vector<std::string_view>(lines.begin(), lines.end()));
        const std::size_t at = lines.size() / 2;
        std::string utf8 = GbkCodec::toUtf8(lines[at]);
        long long total = 0;
        const double keystroke = medianMs(101, [&] {
            utf8.insert(utf8.size() / 2, "\xE5\xAD\x97"); // 字
            std::string gbk;
            GbkCodec::fromUtf8(utf8, gbk);
            live.Replace(static_cast<int>(at), 1, { gbk });
            total = live.Total();
        });
        const double recount = medianMs(11, [&] { total += CharacterCount::Count(text); });
        Check(total > 0);
        row("live count 1 MB keystroke", keystroke, recount);
    }

    // Replace: 10,000 hits across 1,000 chapters of 4 KiB, stored.
    {
        CStory story;
        NewStoryAnswers answers;
        answers.parts = 1;
        answers.chaptersPerPart = 1000;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(folder + "/replace.db");
        Check(story.SaveStory() == 0);
        StoryPart& part = story.Data().parts[0];
        std::vector<std::string> texts;
        for (int c = 0; c < part.chapterCount; ++c) {
            texts.push_back(Chapter(4000, random, name, 400));
            texts.back().resize(texts.back().rfind(name) + name.size());
            part.chapters[c].hasText = 1;
            Check(story.SaveChapterText(part.chapters[c].key.view(), texts.back()) == 0);
        }
        const std::string other = GbkCodec::literal("小林");
        std::size_t changes = 0;
        // Replaces and plain stores take turns, so that both meet the same load on the disk.
        double replace = 0, store = 0;
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            replace += medianMs(1, [&] {
                // Each store below puts the original texts back.
                const ReplacePlan plan = StoryReplace::Plan(story, name, other, {});
                ReplaceUndo undo;
                Check(StoryReplace::Apply(story, plan, undo) == 0);
                changes = plan.changes.size();
            });
            store += medianMs(1, [&] {
                for (int c = 0; c < part.chapterCount; ++c)
                    Check(story.SaveChapterText(part.chapters[c].key.view(), texts[c]) == 0);
            });
        }
        replace /= kRounds;
        store /= kRounds;
        Check(changes == 10000);
        row("replace 10,000 hits", replace, store);
    }

    Tovask::DeviceManagerHolder::Destroy();
    fs::remove_all(folder);
    return 0;
}
