/*
 * Runs velmora-story as a program in a temporary folder and checks its exit codes, its printed
 * text and the files it leaves. Each test builds a story through the command itself, changes it
 * and reads it back with further commands, so state passes from call to call through files on
 * disk. The order of steps matters: history version numbers, for instance, follow from the texts
 * set before. Exit code 1 goes with a request that cannot be met, 2 with options that are unknown
 * or do not fit together.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "story/gbkcodec.h"
#include "tests/common/storycommand.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

// velmora-story history, backup, import, export (book forms) and format, run against real files.
class VersionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        // An empty path would make every file name relative to the working directory. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_FALSE(folder.empty());
    }

    Result Run(const std::vector<std::string>& args)
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args);
    }
    // Binary mode keeps CRLF and GBK bytes as given. The temporary stream closes at the end of the
    // statement, so the next command sees the whole file.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // Two parts of two chapters, with keys counted from zero: 第0部第0章 to 第1部第1章. Kept out of SetUp
    // because the import test first needs a folder without this story.
    void NewStory()
    {
        ASSERT_EQ(
            Run({ "new", "s.db", "--title", "长篇", "--parts", "2", "--chapters", "2" }).code, 0);
    }
    // Overwrites text.txt on each call. A failed ASSERT here leaves only this helper, and the
    // calling test goes on.
    void SetText(const std::string& key, const std::string& text)
    {
        Write("text.txt", text);
        ASSERT_EQ(Run({ "text", "s.db", key, "--set", "text.txt" }).code, 0);
    }

    TempDir m_dir;
    fs::path folder;
};

TEST_F(VersionCommandsTest, HistoryListsShowsDiffsAndRestores)
{
    NewStory();
    for (const char* text : { "初稿。", "二稿。", "定稿了。" })
        SetText("第0部第0章", text);
    Result list = Run({ "history", "s.db", "第0部第0章" });
    ASSERT_EQ(list.code, 0) << list.err;
    std::istringstream lines(list.out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    // Three texts give two versions: a version is the text that was replaced, and the first text
    // replaced an empty chapter, which leaves none.
    ASSERT_EQ(rows.size(), 2u) << list.out;
    EXPECT_EQ(rows[0].substr(0, 3), "1  ");
    EXPECT_EQ(rows[0].substr(rows[0].size() - 3), "  2") << "两个汉字: " << rows[0];

    // Reading the history writes neither the story nor its history.
    const auto storyTime = fs::last_write_time(folder / "s.db");
    const auto historyTime = fs::last_write_time(folder / "s.db.history");
    // The bytes are compared as well as the time, since a quick rewrite could fall within the
    // clock's resolution.
    const std::string historyBytes = ReadTextFile(folder / "s.db.history");
    EXPECT_EQ(Run({ "history", "s.db", "第0部第0章", "--show", "1" }).out, "初稿。");
    EXPECT_EQ(fs::last_write_time(folder / "s.db"), storyTime);
    EXPECT_EQ(fs::last_write_time(folder / "s.db.history"), historyTime);
    EXPECT_EQ(ReadTextFile(folder / "s.db.history"), historyBytes);
    // The diff runs from version 2, 二稿。, to the current 定稿了。, so 二 is removed while 定 and 了 are
    // added.
    EXPECT_EQ(
        Run({ "history", "s.db", "第0部第0章", "--diff", "2" }).out, "[-二-]{+定+}稿{+了+}。");
    ASSERT_EQ(Run({ "history", "s.db", "第0部第0章", "--restore", "1" }).code, 0);
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "初稿。");
    EXPECT_EQ(Run({ "history", "s.db", "第0部第0章", "--show", "3" }).out, "定稿了。")
        << "the restore kept the text it replaced";

    EXPECT_EQ(Run({ "history", "s.db", "第0部第0章", "--show", "9" }).code, 1);
    EXPECT_EQ(Run({ "history", "s.db", "无此章" }).code, 1);
    // Showing and restoring at once is a usage error, unlike the missing version and the missing
    // chapter above.
    EXPECT_EQ(Run({ "history", "s.db", "第0部第0章", "--show", "1", "--restore", "1" }).code, 2);
    const Result none = Run({ "history", "s.db", "第0部第1章" });
    EXPECT_TRUE(none.out.empty());
    EXPECT_NE(none.err.find("还没有早先的版本"), std::string::npos) << none.err;
    // No word, zero, sign or trailing letter passes as a version number; the last value is too
    // large for 64 bits.
    for (const char* word : { "abc", "0", "-1", "1x", "99999999999999999999" }) {
        const Result bad = Run({ "history", "s.db", "第0部第0章", "--show", word });
        EXPECT_EQ(bad.code, 1) << word;
        EXPECT_NE(bad.err.find("版本号应是"), std::string::npos) << bad.err;
    }

    // A history that cannot be written never costs the new text, and says so.
    fs::remove(folder / "s.db.history");
    // A directory in the history file's place makes writing the history fail while the story
    // itself stays writable.
    fs::create_directory(folder / "s.db.history");
    Write("text.txt", "第四稿。");
    const Result unkept = Run({ "text", "s.db", "第0部第0章", "--set", "text.txt" });
    EXPECT_EQ(unkept.code, 0);
    EXPECT_NE(unkept.err.find("没能保存到"), std::string::npos) << unkept.err;
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "第四稿。");
}

TEST_F(VersionCommandsTest, BackupWritesAVerifiedStoryIntoTheUserFolder)
{
    NewStory();
    SetText("第1部第1章", "备份。");
    const Result made = Run({ "backup", "s.db" });
    ASSERT_EQ(made.code, 0) << made.err;
    // Drops the newline after the printed path.
    const std::string path = made.out.substr(0, made.out.size() - 1);
    EXPECT_EQ(fs::path(path).parent_path(), folder / "home/backups");
    EXPECT_EQ(fs::path(path).filename().string().substr(0, 2), "s-");
    // The single quotes keep the shell from splitting the path; the verifier must exit with 0.
    EXPECT_EQ(std::system(("'" VELMORA_DB_VERIFY "' -q '" + path + "'").c_str()), 0);
    EXPECT_EQ(Run({ "text", path, "第1部第1章" }).out, "备份。");
    EXPECT_EQ(Run({ "backup", "missing.db" }).code, 1);
    ASSERT_EQ(Run({ "backup", "s.db", "elsewhere" }).code, 0);
    // The target folder was not made beforehand, so the command creates it. The empty braces are
    // the end iterator, which makes this a count of entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "elsewhere"), {}), 1);
}

TEST_F(VersionCommandsTest, ImportPreviewsThenMakesOrExtendsAStory)
{
    Write("book.txt",
        GbkCodec::literal("序言一段\r\n第一章 开端\r\n正文一\r\n第二章 发展\r\n正文二\r\n"));
    const Result preview = Run({ "import", "new.db", "book.txt", "--dry-run" });
    ASSERT_EQ(preview.code, 0) << preview.err;
    // Text before the first heading becomes a chapter of its own, 前言. The last column is the
    // text's length without its heading: 序言一段 is 4, 正文一 is 3.
    EXPECT_EQ(preview.out, "encoding: GBK\n1  前言  4\n2  第一章 开端  3\n3  第二章 发展  3\n");
    EXPECT_FALSE(fs::exists(folder / "new.db")) << "a preview writes nothing";

    ASSERT_EQ(Run({ "import", "new.db", "book.txt" }).code, 0);
    EXPECT_NE(Run({ "info", "new.db" }).out.find("title: book\n"), std::string::npos);
    EXPECT_EQ(Run({ "text", "new.db", "第0部第2章" }).out, "正文二");

    NewStory();
    Write("more.txt", "Chapter 1\nOne.\nChapter 2\nTwo.\n");
    // The --part option counts from 1 while keys count from 0. Two imported chapters join the two
    // already in part 1, so the second gets key 第0部第3章.
    ASSERT_EQ(Run({ "import", "s.db", "more.txt", "--part", "1" }).code, 0);
    EXPECT_NE(Run({ "info", "s.db" }).out.find(": 4 chapters"), std::string::npos);
    EXPECT_EQ(Run({ "text", "s.db", "第0部第3章" }).out, "Two.");
    EXPECT_EQ(Run({ "import", "s.db", "more.txt", "--part", "3" }).code, 1);
    Write("none.txt", "no headings at all\n");
    const Result unmatched = Run({ "import", "s.db", "none.txt", "--pattern", "^#.*" });
    EXPECT_EQ(unmatched.code, 1);
    EXPECT_NE(unmatched.err.find("模式必须匹配整个标题行"), std::string::npos) << unmatched.err;
    EXPECT_EQ(Run({ "import", "s.db", "missing.txt" }).code, 1);
}

TEST_F(VersionCommandsTest, ExportWritesBooksAndKeepsThePlainForm)
{
    NewStory();
    SetText("第0部第1章", "简体正文\r\n");
    fs::create_directory(folder / "out");
    Result single = Run({ "export", "s.db", "out", "--single" });
    ASSERT_EQ(single.code, 0) << single.err;
    // The book form leaves out the empty first chapter but keeps the heading of the empty second
    // part, and turns CRLF into LF.
    EXPECT_EQ(ReadTextFile(folder / "out/长篇.txt"), "长篇\n\n第1部\n\n第2章\n简体正文\n\n第2部\n");
    ASSERT_EQ(Run({ "export", "s.db", "out", "--format", "epub", "--traditional" }).code, 0);
    EXPECT_EQ(ReadTextFile(folder / "out/长篇.epub").substr(0, 2), "PK");
    ASSERT_EQ(Run({ "export", "s.db", "out", "--utf8", "--traditional" }).code, 0);
    EXPECT_EQ(ReadTextFile(folder / "out/第1部第2章.txt"), "簡體正文\n");
    // Only one chapter has text, hence one file. It has the same name as the UTF-8 export above
    // and replaces it.
    ASSERT_EQ(Run({ "export", "s.db", "out" }).out, "1 files\n");
    EXPECT_EQ(ReadTextFile(folder / "out/第1部第2章.txt"), GbkCodec::literal("简体正文\r\n"))
        << "the plain export still writes the stored GBK bytes";
    EXPECT_EQ(Run({ "export", "s.db", "out", "--traditional" }).code, 2);
    EXPECT_EQ(Run({ "export", "s.db", "out", "--format", "pdf" }).code, 2);
    EXPECT_EQ(Run({ "export", "s.db", "out", "--part", "5" }).code, 1);
}

TEST_F(VersionCommandsTest, FormatPreviewsThenStoresWithAHistoryVersion)
{
    NewStory();
    SetText("第0部第0章", "他说,好.\r\n\r\n\r\n  走吧!\r\n");
    const Result preview = Run({ "format", "s.db", "第0部第0章", "--dry-run" });
    ASSERT_EQ(preview.code, 0) << preview.err;
    EXPECT_EQ(preview.out, "　　他说，好。\r\n　　走吧！");
    // The dry run left the stored text as it was.
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "他说,好.\r\n\r\n\r\n  走吧!\r\n");

    // Every chapter: each changed one with the characters added and removed, and their unit.
    SetText("第0部第1章", "　　已排好。");
    const Result whole = Run({ "format", "s.db", "--dry-run" });
    ASSERT_EQ(whole.code, 0) << whole.err;
    // Added: four ideographic spaces and the three marks ，。！, making 7. Removed: the marks , . and
    // !, two spaces, and three CRLF pairs at two characters each, making 11. The chapter already
    // in shape is not listed.
    EXPECT_EQ(whole.out, "第0部第0章: +7 -11 字\n1 chapters would change\n");

    const Result done = Run({ "format", "s.db" });
    ASSERT_EQ(done.code, 0) << done.err;
    EXPECT_NE(done.out.find("1 chapters changed"), std::string::npos) << done.out;
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "　　他说，好。\r\n　　走吧！");
    EXPECT_EQ(Run({ "history", "s.db", "第0部第0章", "--show", "1" }).out,
        "他说,好.\r\n\r\n\r\n  走吧!\r\n");
    // Formatting is stable: a second run finds nothing to change.
    EXPECT_NE(Run({ "format", "s.db" }).out.find("0 chapters changed"), std::string::npos);
    EXPECT_EQ(Run({ "format", "s.db", "无此章" }).code, 1);
}

} // namespace
