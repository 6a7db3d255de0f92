/*
 * Dispatches the subcommands that work on a story's versions and texts, and holds the steps for
 * opening, saving, closing and finding a chapter. Run offers each command to PublishCommands
 * first, then matches its own names, and returns false to hand a command back to the caller. Open
 * settles the file's state before a command touches the story. Failures to open, save or close are
 * thrown as CommandError, so callers have no result to test.
 */
#include "app/velmora-story/versioncommands.h"

#include <cstdio>
#include <filesystem>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/interruption.h"
#include "app/velmora-story/publishcommands.h"
#include "story/story.h"

namespace fs = std::filesystem;

VersionCommands::VersionCommands(std::ostream& out, std::istream& in)
    : m_out(out)
    , m_in(in)
{
}

const char* VersionCommands::Usage()
{
    // Static, so that the pointer from c_str() stays valid after the return; the text is joined
    // once, on the first call.
    static const std::string usage
        = "  velmora-story history FILE KEY [--show N | --diff N | --restore N]\n"
          "  velmora-story backup FILE [DIR]          （DIR 默认为 $VELMORA_HOME/backups）\n"
          "  velmora-story import FILE MANUSCRIPT [--part N] [--pattern REGEX] [--dry-run]\n"
          "                        [--title T] [--simplified [--variant tw|twp|hk]]\n"
          "                        （MANUSCRIPT：文本文件或 Word 文档 .docx）\n"
          "  velmora-story export FILE DIR [--format txt|md|epub|docx] [--single] [--part N] "
          "[--utf8]\n"
          "                        [--traditional | --simplified] [--variant tw|twp|hk]\n"
          "                        [--author A] [--cover IMAGE]   (EPUB)\n"
          "  velmora-story format FILE [KEY] [--dry-run]\n"
        + std::string(PublishCommands::Usage());
    return usage.c_str();
}

bool VersionCommands::Run(const std::string& command, const std::vector<std::string>& words)
{
    if (PublishCommands::Run(command, words, m_out))
        return true;
    if (command == "history")
        History(words);
    else if (command == "backup")
        Backup(words);
    else if (command == "import")
        Import(words);
    else if (command == "format")
        Format(words);
    else if (command == "export") {
        // The plain form, per-chapter GBK files, stays with the story commands.
        bool more = false;
        // One word starting with -- is enough: "export FILE DIR" returns false, "export FILE DIR
        // --single" runs here.
        for (const std::string& word : words)
            more = more || word.rfind("--", 0) == 0;
        if (!more)
            return false;
        Export(words);
    } else {
        return false;
    }
    return true;
}

void VersionCommands::Open(CStory& story, const std::string& path, bool readOnly)
{
    // The error_code overloads give false for a failed query instead of throwing, so a path that
    // cannot be examined ends in the cannot-open error. The folder test comes first because
    // exists() is true for a folder too.
    std::error_code error;
    if (fs::is_directory(path, error))
        throw CommandError(1, path + "：这是文件夹，不是作品文件");
    if (!fs::exists(path, error))
        throw CommandError(1, "无法打开数据库，可能数据库文件不存在: " + path);
    if (!fs::is_regular_file(path, error))
        throw CommandError(1, path + "：不是普通文件（可能是管道或设备），不能当作作品打开");
    const CStory::OpenMode mode
        = readOnly ? CStory::OpenMode::ReadOnly : CStory::OpenMode::ReadWrite;
    if (story.LoadStory(path, mode) != 0)
        throw CommandError::CannotOpen(path, story.LastError());
    // Standard error itself: the stream is caught for the library's messages meanwhile.
    if (story.Waited())
        std::fprintf(stderr, "velmora-story: 等待另一个程序保存完 %s 后才读取\n", path.c_str());
    // A read-write request can still end in a read-only story; refusing here stops the command
    // before it edits what it cannot save.
    if (!readOnly && story.IsReadOnly())
        throw CommandError(1, "只读：" + path + " 不能写入（只读文件或只读介质）");
    // Called only once the story is open for writing, so a refused or read-only open never gets
    // here.
    if (!readOnly)
        Interruption::Writing();
}

void VersionCommands::Close(CStory& story)
{
    if (story.CloseFile() != 0)
        throw CommandError(1, story.Path() + ": " + story.LastError().message);
}

void VersionCommands::Save(CStory& story)
{
    if (story.SaveStory() != 0)
        throw CommandError(
            1, "无法把作品保存到 " + story.Path() + "：" + story.LastError().message);
}

// Scans parts and chapters in order and stops at the first match. The two indexes are written only
// then; on false they keep the caller's values.
bool VersionCommands::FindChapter(
    const CStory& story, const std::string& keyGbk, int& part, int& chapter)
{
    const StoryData& data = story.Data();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            if (data.parts[i].chapters[j].key.is(keyGbk)) {
                part = i;
                chapter = j;
                return true;
            }
        }
    }
    return false;
}
