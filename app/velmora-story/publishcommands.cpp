/*
 * Searches a story, or one chapter of it, for the words of the user's lists and prints a
 * tab-separated row for each hit. The lists are gathered and read first, then the story is opened
 * read-only and an optional key is resolved to indexes, which bound the search. What is printed
 * from the story and the lists passes through TerminalText.
 */
#include "app/velmora-story/publishcommands.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/userfolder/userfolderpath.h"
#include "app/velmora-story/arguments.h"
#include "app/velmora-story/terminaltext.h"
#include "panel/core/storywordcheck.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace fs = std::filesystem;

namespace {

void OpenReadOnly(CStory& story, const std::string& path)
{
    std::error_code error;
    // Checked first so that a missing path or a folder gets this plain message. With the
    // error_code overload, a failed query counts as not a regular file instead of throwing a
    // filesystem exception.
    if (!fs::is_regular_file(path, error))
        throw CommandError(1, "无法打开数据库，可能数据库文件不存在: " + path);
    if (story.LoadStory(path, CStory::OpenMode::ReadOnly) != 0)
        throw CommandError::CannotOpen(path, story.LastError());
}

} // namespace

bool PublishCommands::Run(
    const std::string& command, const std::vector<std::string>& words, std::ostream& out)
{
    if (command != "check")
        return false;
    Check(words, out);
    return true;
}

const char* PublishCommands::Usage()
{
    return "  velmora-story check FILE [--words LISTFILE]... [KEY]\n"
           "                        （另有 $VELMORA_HOME/words.txt，如果存在）\n";
}

std::string PublishCommands::UserWordList()
{
    return StoryWordCheck::UserList(UserFolderPath::get());
}

void PublishCommands::Check(const std::vector<std::string>& words, std::ostream& out)
{
    const Arguments args(words, { {}, {}, {}, { "--words" } });
    args.ExpectPositional(1, 2);
    std::error_code fsError;
    const std::string own = UserWordList();
    std::vector<std::string> lists = args.All("--words");
    // The user's own list is optional when --words is given and goes in front of those lists. Only
    // when neither exists is there nothing to check against.
    if (fs::exists(own, fsError))
        lists.insert(lists.begin(), own);
    else if (lists.empty())
        throw CommandError(1, "没有词表：请用 --words 指定，或放到 " + own);
    std::vector<std::string> list;
    std::string error;
    if (!StoryWordCheck::ReadLists(lists, list, error))
        throw CommandError(1, error);
    const WordCheck check(list);

    CStory story;
    OpenReadOnly(story, args.Positional()[0]);
    // A part of -1 means that no chapter was chosen, and the whole story is searched. It also ends
    // both loops below once a key has matched.
    int part = -1;
    int chapter = -1;
    const StoryData& data = story.Data();
    if (args.Positional().size() > 1) {
        const std::string key = Arguments::ToGbk(args.Positional()[1]);
        for (int i = 0; i < data.partCount && part < 0; ++i)
            for (int j = 0; j < data.parts[i].chapterCount && part < 0; ++j)
                if (data.parts[i].chapters[j].key.is(key)) {
                    part = i;
                    chapter = j;
                }
        if (part < 0)
            throw CommandError(1, "没有键为“" + args.Positional()[1] + "”的章节");
    }
    std::vector<StoryWordCheck::Hit> hits;
    if (!StoryWordCheck::Check(story, check, part, chapter, hits, error))
        throw CommandError(1, error);
    for (const StoryWordCheck::Hit& hit : hits) {
        // The hit carries indexes, not text: part and chapter into the story's data, and word into
        // check.words(), so both must still be alive here.
        const StoryChapter& item = data.parts[hit.part].chapters[hit.chapter];
        // Names and words are the file's: nothing in them may steer the terminal.
        out << TerminalText::PlainGbk(item.key.view()) << '\t' << hit.where.line << ':'
            << hit.where.column << '\t' << TerminalText::PlainGbk(check.words()[hit.where.word])
            << '\t' << TerminalText::PlainGbk(item.name.view()) << '\n';
    }
}
