/*
 * Splits a chapter in two at a line, or joins it with the next one. Run checks the word "chapter"
 * and passes on the rest, the story is opened for writing, and Locate turns the numbers typed by
 * the user into indexes for ChapterSplit, which does the actual change. Failures leave as
 * CommandError, with code 2 for wrong usage and 1 for a story that doesn't fit the request.
 */
#include "app/velmora-story/splitcommands.h"

#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/commandcontext.h"
#include "panel/core/chaptersplit.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

// The 0-based part and chapter of PART and CHAPTER (from 1); bad input when absent.
void Locate(const StoryData& data, const std::string& partWord, const std::string& chapterWord,
    int& part, int& chapter)
{
    // ParseInteger bounds the number by the format's maximum, and the test below by this story: in
    // a story of one part, "2" becomes index 1 and is refused. This has to pass before parts[part]
    // is used for the chapter.
    part = static_cast<int>(Arguments::ParseInteger(partWord, 1, kMaxParts)) - 1;
    if (part >= data.partCount)
        throw CommandError(1, "作品没有第 " + partWord + " 部");
    chapter = static_cast<int>(Arguments::ParseInteger(chapterWord, 1, kMaxChapters)) - 1;
    if (chapter >= data.parts[part].chapterCount)
        throw CommandError(1, "第 " + partWord + " 部没有第 " + chapterWord + " 章");
}

void Split(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, { {}, { "--at" }, {}, {} });
    args.ExpectPositional(3, 3);
    if (!args.Has("--at"))
        throw CommandError(2, "缺少选项 --at LINE");
    const int line = static_cast<int>(Arguments::ParseInteger(args.Value("--at"), 2, 1 << 30));
    context.open(args.Positional()[0], false);
    int part = 0, chapter = 0;
    Locate(context.story.Data(), args.Positional()[1], args.Positional()[2], part, chapter);
    std::string text;
    if (context.story.LoadChapterText(
            context.story.Data().parts[part].chapters[chapter].key.view(), text)
            != 0
        && context.story.LastError().fault != StoryError::None)
        throw CommandError(1, context.story.LastError().message);
    const std::size_t at = ChapterSplit::LineStart(text, line);
    // An offset at the end of the text is refused like a missing line, because the new chapter
    // would be empty.
    if (at == std::string::npos || at >= text.size())
        throw CommandError(1, "本章没有第 " + args.Value("--at") + " 行，无法在它之前拆分");
    std::string error;
    if (ChapterSplit::Split(context.story, part, chapter, at, error) != 0)
        throw CommandError(1, error);
    // The new chapter sits right behind the split one. Splitting chapter 3 (index 2) puts it at
    // index 3, so the number printed is chapter + 2, which is 4.
    const StoryChapter& added = context.story.Data().parts[part].chapters[chapter + 1];
    context.out << chapter + 2 << " " << GbkCodec::toUtf8(added.key.view()) << "\n";
}

void Merge(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, {});
    args.ExpectPositional(3, 3);
    context.open(args.Positional()[0], false);
    int part = 0, chapter = 0;
    Locate(context.story.Data(), args.Positional()[1], args.Positional()[2], part, chapter);
    std::string error;
    if (ChapterSplit::Merge(context.story, part, chapter, error) != 0)
        throw CommandError(1, error);
}

} // namespace

const char* SplitCommands::Usage()
{
    return "  velmora-story split chapter FILE PART CHAPTER --at LINE\n"
           "  velmora-story merge chapter FILE PART CHAPTER     （与下一章合并）\n";
}

bool SplitCommands::Run(
    const std::string& command, const std::vector<std::string>& rest, const CommandContext& context)
{
    if (command != "split" && command != "merge")
        return false;
    if (rest.empty() || rest[0] != "chapter")
        throw CommandError(2, command + " what? chapter");
    const std::vector<std::string> after(rest.begin() + 1, rest.end());
    if (command == "split")
        Split(after, context);
    else
        Merge(after, context);
    return true;
}
