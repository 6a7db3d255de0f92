#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/textdiff.h"
#include "panel/core/textformatter.h"
#include "story/gbkcodec.h"
#include "story/story.h"

// One-key formatting of one chapter (KEY) or of every chapter with a text. Each changed chapter
// is stored as a new text (its old one kept in the history) and named with the characters added
// and removed; --dry-run writes nothing and, for one chapter, prints the formatted text.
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
            throw CommandError(1, "no chapter has the key \"" + args.Positional()[1] + "\"");
        chapters.emplace_back(part, chapter);
    } else {
        for (int i = 0; i < data.partCount; ++i)
            for (int j = 0; j < data.parts[i].chapterCount; ++j)
                if (data.parts[i].chapters[j].hasText == 1)
                    chapters.emplace_back(i, j);
    }

    int changed = 0;
    std::string damaged;
    for (const auto& [part, index] : chapters) {
        const StoryChapter& chapter = data.parts[part].chapters[index];
        const std::string key = chapter.key.str();
        std::string text;
        std::string formatted;
        // A text that cannot be read is left as it is and named, never formatted as empty.
        if (story.LoadChapterText(key, text) != 0 && story.LastError().fault != StoryError::None) {
            damaged += "\n  " + TerminalText::Plain(story.LastError().message);
            continue;
        }
        if (!TextFormatter::FormatGbk(text, options, formatted))
            throw CommandError(
                1, "the text of \"" + GbkCodec::toUtf8(key) + "\" is not GBK throughout");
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
            m_out << TerminalText::PlainGbk(key) << ": +" << added << " -" << removed << "\n";
        if (dryRun)
            continue;
        bool kept = true;
        if (ChapterHistory::SaveChapterText(story, key, formatted, &kept) != 0)
            throw CommandError(1, "cannot store the chapter text in " + story.Path());
        if (!kept)
            throw CommandError(1,
                "the chapter was formatted but its old text could not be kept in "
                    + ChapterHistory::PathOf(story.Path()));
    }
    if (!(dryRun && chapters.size() == 1))
        m_out << changed << " chapters " << (dryRun ? "would change" : "changed") << "\n";
    Close(story);
    if (!damaged.empty())
        throw CommandError(1, "chapters not formatted:" + damaged);
}
