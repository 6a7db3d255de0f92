#include "app/velmora-story/publishcommands.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/userfolder/userfolderpath.h"
#include "app/velmora-story/arguments.h"
#include "panel/core/wordcheck.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace fs = std::filesystem;

namespace {

void ReadList(const std::string& path, std::vector<std::string>& words)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CommandError(1, "cannot read the word list " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    int skipped = 0;
    std::string error;
    if (!WordCheck::ParseList(bytes.str(), words, skipped, error))
        throw CommandError(1, path + ": " + error);
}

void OpenReadOnly(CStory& story, const std::string& path)
{
    std::error_code error;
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
           "                        (and $VELMORA_HOME/words.txt when it exists)\n";
}

std::string PublishCommands::UserWordList()
{
    return UserFolderPath::get() + "/words.txt";
}

void PublishCommands::Check(const std::vector<std::string>& words, std::ostream& out)
{
    const Arguments args(words, { {}, {}, {}, { "--words" } });
    args.ExpectPositional(1, 2);
    std::vector<std::string> list;
    std::error_code fsError;
    const std::string own = UserWordList();
    const bool hasOwn = fs::exists(own, fsError);
    if (hasOwn)
        ReadList(own, list);
    for (const std::string& path : args.All("--words"))
        ReadList(path, list);
    if (!hasOwn && !args.Has("--words"))
        throw CommandError(1, "no word list: give one with --words or put one in " + own);
    const WordCheck check(list);

    CStory story;
    OpenReadOnly(story, args.Positional()[0]);
    const std::string key
        = args.Positional().size() > 1 ? Arguments::ToGbk(args.Positional()[1]) : std::string();
    bool found = key.empty();
    const StoryData& data = story.Data();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            if (!key.empty() && !chapter.key.is(key))
                continue;
            found = true;
            std::string text;
            if (chapter.hasText != 1)
                continue;
            if (story.LoadChapterText(chapter.key.view(), text) != 0
                && story.LastError().fault != StoryError::None)
                throw CommandError(1, story.LastError().message);
            for (const WordCheck::Hit& hit : check.find(text))
                out << GbkCodec::toUtf8(chapter.key.view()) << '\t' << hit.line << ':' << hit.column
                    << '\t' << GbkCodec::toUtf8(check.words()[hit.word]) << '\t'
                    << GbkCodec::toUtf8(chapter.name.view()) << '\n';
        }
    }
    if (!found)
        throw CommandError(1, "no chapter has the key \"" + GbkCodec::toUtf8(key) + "\"");
}
