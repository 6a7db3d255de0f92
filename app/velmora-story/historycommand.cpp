/*
 * Shows and restores the earlier texts of one chapter. At most one of the three actions may be
 * given, and with none the versions are listed. Only a restore opens the story and its history for
 * writing. The listing and --show also work for a key the story no longer has, while --diff and
 * --restore need the chapter to exist. Failures are thrown as CommandError, so the code after each
 * check can rely on what it established.
 */
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/charactercount.h"
#include "panel/core/textdiff.h"
#include "panel/core/unicodetext.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

std::string LocalTime(int64_t seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local {};
    // Fills the caller's own struct instead of the shared one that localtime returns.
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

uint64_t VersionNumber(const std::string& word)
{
    // Eighteen digits at most always fit in 64 bits, so stoull cannot throw out of range; signs
    // and blanks fail the digit test.
    const bool digits = !word.empty() && word.size() <= 18
        && word.find_first_not_of("0123456789") == std::string::npos;
    // 0 and 000 pass the digit test but name no version, as numbers start at 1.
    if (!digits || std::stoull(word) == 0)
        throw CommandError(
            1, "版本号应是 history FILE KEY 列出的编号（1、2、3……）：\"" + word + "\"");
    return std::stoull(word);
}

} // namespace

// Lists a chapter's versions ("N  time  count", "removed" for a removed chapter's text), or
// prints one, its difference to the current text ([-removed-]{+added+}), or restores it.
void VersionCommands::History(const std::vector<std::string>& words)
{
    const Arguments args(words, { {}, { "--show", "--diff", "--restore" }, {}, {} });
    args.ExpectPositional(2, 2);
    // Each Has adds 0 or 1, so the sum is the number of actions given.
    const int actions = args.Has("--show") + args.Has("--diff") + args.Has("--restore");
    if (actions > 1)
        throw CommandError(2, "--show、--diff 和 --restore 只能单独使用");
    CStory story;
    const bool restore = args.Has("--restore");
    Open(story, args.Positional()[0], !restore);
    const std::string key = Arguments::ToGbk(args.Positional()[1]);
    int part = -1;
    int chapter = -1;
    const bool exists = FindChapter(story, key, part, chapter);
    ChapterHistory history(story.Path(), !restore);
    const std::string noChapter = "no chapter has the key \"" + args.Positional()[1] + "\"";

    if (actions == 0) {
        std::vector<ChapterHistory::Version> versions;
        if (history.List(key, versions) != 0)
            throw CommandError(1, "无法读取历史文件 " + history.Path());
        // A removed chapter can still have versions, so a missing key is an error only when there
        // are none to list.
        if (!exists && versions.empty())
            throw CommandError(1, noChapter);
        // Standard output stays empty for scripts; a person still learns why (on the standard
        // error stream itself: std::cerr carries the library's messages to the log here).
        if (versions.empty())
            std::fputs(
                "velmora-story: 这一章还没有早先的版本：每次保存改动时才留下一版。\n", stderr);
        std::string damaged;
        for (const ChapterHistory::Version& version : versions) {
            // A damaged version does not stop the listing: its number is collected, the readable
            // rows are printed, and the command then fails naming the damaged ones.
            if (version.damaged) {
                damaged += (damaged.empty() ? "" : ", ") + std::to_string(version.number);
                continue;
            }
            m_out << version.number << "  " << LocalTime(version.time) << "  "
                  << CharacterCount::Count(version.text) << (version.removed ? "  removed" : "")
                  << "\n";
        }
        if (!damaged.empty())
            throw CommandError(1, history.Path() + " 中已损坏、没有列出的版本：" + damaged);
        return;
    }

    // Exactly one action is left at this point, so the last case can only be --restore.
    const std::string& option = args.Has("--show") ? "--show"
        : args.Has("--diff")                       ? "--diff"
                                                   : "--restore";
    const uint64_t number = VersionNumber(args.Value(option));
    ChapterHistory::Version version;
    const int got = history.Get(key, number, version);
    // Tested before the general failure, so that a version that exists but cannot be read is not
    // reported as missing.
    if (got == ChapterHistory::kDamaged)
        throw CommandError(1,
            "本章的版本 " + args.Value(option) + " 在 " + history.Path() + " 中已损坏，无法读取");
    if (got != 0)
        throw CommandError(1, "本章没有版本 " + args.Value(option));
    // Comes before the check on exists, so a removed chapter's text can still be printed.
    if (option == "--show") {
        m_out << TerminalText::Body(GbkCodec::toUtf8(version.text), m_out);
        return;
    }
    if (!exists)
        throw CommandError(1, noChapter);
    if (option == "--diff") {
        const StoryResult<std::string> current = story.ReadChapterText(key);
        // An unreadable current text ends the command; compared as empty, it would show the whole
        // version as removed.
        if (!current.ok())
            throw CommandError(1, current.error().message);
        // The version is the old side and the current text the new one, so [-...-] marks what the
        // chapter has lost since.
        for (const TextDiff::Segment& segment : TextDiff::CompareUtf8(
                 GbkCodec::toUtf8(version.text), GbkCodec::toUtf8(current.value()))) {
            const std::string text = TerminalText::Body(UnicodeText::Encode(segment.text), m_out);
            if (segment.kind == TextDiff::Kind::Same)
                m_out << text;
            else if (segment.kind == TextDiff::Kind::Removed)
                m_out << "[-" << text << "-]";
            else
                m_out << "{+" << text << "+}";
        }
        return;
    }
    // A failed restore throws here, before Save is reached.
    if (ChapterHistory::Restore(story, key, number) != 0)
        throw CommandError(
            1, "无法把章节正文存入 " + story.Path() + "：" + story.LastError().message);
    Save(story);
    Close(story);
}
