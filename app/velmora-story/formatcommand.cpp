#include <ostream>
#include <sstream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/interruption.h"
#include "app/velmora-story/statscommand.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/textdiff.h"
#include "panel/core/textformatter.h"
#include "story/gbkcodec.h"
#include "story/story.h"

// One-key formatting of one chapter (KEY) or of every chapter with a text. Each changed chapter
// is stored as a new text (its old one kept in the history) and named with the characters added
// and removed ("KEY: +N -M 字"); --dry-run writes nothing and, for one chapter, prints the
// formatted text.
void VersionCommands::Format(const std::vector<std::string>& words)
{
    const Arguments args(words, { { "--dry-run" }, {}, {}, {} });
    args.ExpectPositional(1, 2);
    CStory story;
    const bool dryRun = args.Flag("--dry-run");
    Open(story, args.Positional()[0], dryRun);
    const TextFormatter::Options options = TextFormatter::Configured();

    std::vector<std::pair<int, int>> chapters;
    const StoryData& data = story.Data();
    if (args.Positional().size() == 2) {
        int part = -1;
        int chapter = -1;
        if (!FindChapter(story, Arguments::ToGbk(args.Positional()[1]), part, chapter))
            throw CommandError(1, "没有键为“" + args.Positional()[1] + "”的章节");
        chapters.emplace_back(part, chapter);
    } else {
        for (int i = 0; i < data.partCount; ++i)
            for (int j = 0; j < data.parts[i].chapterCount; ++j)
                if (data.parts[i].chapters[j].hasText == 1)
                    chapters.emplace_back(i, j);
    }

    int changed = 0;
    std::string damaged;
    std::ostringstream lines;
    std::vector<CStory::ChapterText> texts;
    long long counted = 0; // the change of the live count, for the statistics
    for (const auto& [part, index] : chapters) {
        const StoryChapter& chapter = data.parts[part].chapters[index];
        const std::string key = chapter.key.str();
        StoryResult<std::string> read = story.ReadChapterText(key);
        // A text that cannot be read is left as it is and named, never formatted as empty.
        if (!read.ok()) {
            damaged += "\n  " + TerminalText::Plain(read.error().message);
            continue;
        }
        const std::string text = std::move(read).value();
        std::string formatted;
        if (!TextFormatter::FormatGbk(text, options, formatted))
            throw CommandError(1, "“" + GbkCodec::toUtf8(key) + "”的正文不全是 GBK");
        if (dryRun && chapters.size() == 1)
            m_out << TerminalText::Body(GbkCodec::toUtf8(formatted), m_out);
        if (formatted == text)
            continue;
        ++changed;
        long long added = 0;
        long long removed = 0;
        TextDiff::Count(TextDiff::CompareUtf8(GbkCodec::toUtf8(text), GbkCodec::toUtf8(formatted)),
            added, removed);
        if (!(dryRun && chapters.size() == 1))
            lines << TerminalText::PlainGbk(key) << ": +" << added << " -" << removed << " 字\n";
        if (dryRun)
            continue;
        counted += StatsCommand::Change(text, formatted);
        texts.push_back({ key, std::move(formatted) });
    }
    // Every chapter in one step: all of them are formatted, or none.
    bool kept = true;
    if (!texts.empty()
        && ChapterHistory::SaveChapterTexts(story, texts, false, Interruption::Requested, &kept)
            != 0)
        throw CommandError(Interruption::Requested() ? Interruption::ExitCode() : 1,
            story.LastError().fault == StoryError::Interrupted ? story.LastError().message
                                                               : "无法把章节正文存入 "
                    + story.Path() + "：" + story.LastError().message + "；没有排版任何章节");
    StatsCommand::Record(story.Path(), counted);
    m_out << lines.str();
    if (!(dryRun && chapters.size() == 1))
        m_out << changed << " chapters " << (dryRun ? "would change" : "changed") << "\n";
    Close(story);
    if (!kept)
        throw CommandError(
            1, "章节已排版，但原来的正文没能保存到 " + ChapterHistory::PathOf(story.Path()));
    if (!damaged.empty())
        throw CommandError(1, "没有排版的章节：" + damaged);
}
