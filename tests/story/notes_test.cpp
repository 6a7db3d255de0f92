/*
 * Drives the story command as a user would, from a temporary folder, and judges it by exit code,
 * printed text and the bytes of the files it leaves. The fixture makes a small story before a test
 * body runs, and the tests then change it step by step, so later checks lean on earlier commands.
 * Cards and outlines are expected in a companion notes file beside the story. Refused requests on
 * names, keys or limits exit with 1, while wrong usage exits with 2.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "story/gbkcodec.h"
#include "tests/common/storycommand.h"

namespace fs = std::filesystem;

namespace {

// Cards, outlines and names over their fields, through velmora-story against real files.
class NotesCommandTest : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so no test runs on a story that was
    // not created.
    void SetUp() override
    {
        // Must come first: Run, Write and Block resolve their files against this path.
        folder = m_dir.path();
        ASSERT_EQ(Run({ "new", "s.db", "--title", "长篇", "--place", "京城", "--parts", "1",
                          "--chapters", "2" })
                      .code,
            0);
    }
    // The input pointer is passed even when the text is empty; a command given "-" as its file
    // takes its content from here.
    CommandResult Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args, &input);
    }
    // Binary mode keeps line breaks and UTF-8 bytes as given. The temporary stream closes at the
    // end of the statement, so the file is complete before the next command reads it.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // The raw story file, for checks that a command left it byte for byte alone.
    std::string Block() { return ReadTextFile(folder / "s.db"); }

    TempDir m_dir;
    fs::path folder;
};

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST_F(NotesCommandTest, ALongDescriptionIsKeptWholeAsTheCard)
{
    // 300 characters; the field keeps the first 31 (62 bytes), the card all of them.
    const std::string desc = Repeat("外貌高大性格沉稳", 37) + "眉目清";
    const CommandResult added = Run(
        { "add", "person", "s.db", "王五", "--life", "2013-07-03", "2014-01-01", "--desc", desc });
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(Run({ "card", "s.db", "person", "王五" }).out, desc);
    const std::string dump = Run({ "dump", "s.db" }).out;
    // The dump is UTF-8, where these characters take three bytes, so 31 of them are 93 bytes here
    // though 62 in the field. The closing quote in the searched text proves that the field ends
    // there.
    EXPECT_NE(dump.find("\"desc\": \"" + desc.substr(0, 31 * 3) + "\""), std::string::npos);

    // A refused addition leaves the card it found.
    EXPECT_EQ(Run({ "add", "person", "s.db", "王五", "--life", "2013-07-03", "2014-01-01", "--desc",
                      "x" + desc })
                  .code,
        1);
    EXPECT_EQ(Run({ "card", "s.db", "person", "王五" }).out, desc);

    // Set from a file: the field takes the start, cut before a four-byte character.
    Write("card.txt", Repeat("城", 29) + "a😀" + "后面的描述\n第二段");
    const std::string before = ReadTextFile(folder / "s.db.notes");
    ASSERT_EQ(Run({ "card", "s.db", "place", "京城", "--set", "card.txt" }).code, 0);
    EXPECT_EQ(Run({ "card", "s.db", "place", "京城" }).out, ReadTextFile(folder / "card.txt"));
    // In the field's encoding 29 characters take 58 bytes and the letter makes 59. The four-byte
    // character would end at 63, past the limit of 62, so it is left out whole.
    EXPECT_NE(Run({ "dump", "s.db" }).out.find("\"desc\": \"" + Repeat("城", 29) + "a\""),
        std::string::npos);
    // The new card has to reach the notes file, as the field holds just its start.
    EXPECT_NE(ReadTextFile(folder / "s.db.notes"), before);

    // Removed, the person's card goes: a new person of that name starts without one.
    ASSERT_EQ(Run({ "remove", "person", "s.db", "王五" }).code, 0);
    // No description is given, so any text the card command printed would be left over from the
    // removed person.
    ASSERT_EQ(
        Run({ "add", "person", "s.db", "王五", "--life", "2013-07-03", "2014-01-01" }).code, 0);
    EXPECT_EQ(Run({ "card", "s.db", "person", "王五" }).out, "");

    // An unknown name exits with 1, an unknown kind of card with 2.
    EXPECT_EQ(Run({ "card", "s.db", "place", "无名" }).code, 1);
    EXPECT_EQ(Run({ "card", "s.db", "planet", "京城" }).code, 2);
}

TEST_F(NotesCommandTest, OutlinesHoldStatusSynopsisAndNote)
{
    // A chapter with no outline yet reports the draft status and an empty synopsis.
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章" }).out, "草稿\n");
    Write("syn.txt", "主角进城。\n遇到老友。");
    ASSERT_EQ(
        Run({ "outline", "s.db", "第0部第0章", "--set", "syn.txt", "--status", "修改" }).code, 0);
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章" }).out, "修改\n主角进城。\n遇到老友。");
    // Status and note are set in separate commands, and the checks after them show that neither
    // disturbs the synopsis stored earlier.
    ASSERT_EQ(Run({ "outline", "s.db", "第0部第0章", "--status", "已发布" }).code, 0);
    ASSERT_EQ(Run({ "outline", "s.db", "第0部第0章", "--set-note", "-" }, "记得埋伏笔").code, 0);
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章", "--notes" }).out, "已发布\n记得埋伏笔");
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章" }).out, "已发布\n主角进城。\n遇到老友。");

    Write("text.txt", "你好，世界！");
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "text.txt" }).code, 0);
    // The sixth chapter-text character count is not 6 but 4, since the comma and the exclamation
    // mark are left out. The last column carries the synopsis's first line alone, and stays empty
    // without one.
    EXPECT_EQ(Run({ "outline", "s.db" }).out,
        "1\t1\t第0部第0章\t已发布\t0\t第1章\t主角进城。\n"
        "1\t2\t第0部第1章\t草稿\t4\t第2章\t\n");

    // A removed chapter's key keeps its outline: a new chapter gets another key.
    ASSERT_EQ(Run({ "add", "part", "s.db" }).code, 0);
    ASSERT_EQ(Run({ "add", "chapter", "s.db", "2" }).out, "1 第1部第0章\n");
    ASSERT_EQ(Run({ "outline", "s.db", "第1部第0章", "--status", "修改" }).code, 0);
    ASSERT_EQ(Run({ "remove", "chapter", "s.db", "2", "1" }).code, 0);
    // The position is 1 again but the key has moved on, so the new chapter cannot pick up the
    // status set for the removed one.
    EXPECT_EQ(Run({ "add", "chapter", "s.db", "2" }).out, "1 第1部第1章\n");
    ASSERT_EQ(Run({ "remove", "chapter", "s.db", "1", "1" }).code, 0);

    // This chapter exists, so the status word alone is what gets refused.
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第1章", "--status", "完成" }).code, 2);
    EXPECT_EQ(Run({ "outline", "s.db", "第9部第9章" }).code, 1);
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章" }).code, 1) << "its chapter was removed";
    // The story file stays as it was: outlines live beside it.
    EXPECT_TRUE(fs::exists(folder / "s.db.notes"));
}

TEST_F(NotesCommandTest, NamesOverTheirFieldAreRefusedWithTheLimit)
{
    const std::string block = Block();
    // 32 characters at two bytes each make 64, two over the limit of 62; the 31 used at the end
    // make exactly 62 and fit.
    const std::string name = Repeat("章", 32);
    CommandResult chapter = Run({ "add", "chapter", "s.db", "1", "--name", name });
    EXPECT_EQ(chapter.code, 1);
    EXPECT_NE(chapter.err.find("最多 62 字节"), std::string::npos) << chapter.err;
    EXPECT_EQ(Run({ "add", "part", "s.db", "--name", Repeat("部", 40) }).code, 1);
    // Compared before the accepted name is added, since that addition does change the file.
    EXPECT_EQ(Block(), block);
    EXPECT_EQ(Run({ "add", "chapter", "s.db", "1", "--name", Repeat("章", 31) }).code, 0);
}

} // namespace

namespace {

// Split before a line, then merge back: the same block, text, outline and a history version.
TEST_F(NotesCommandTest, SplitThenMergeGivesTheChapterBack)
{
    Write("text.txt", "一\r\n二二\r\n三三三\r\n");
    ASSERT_EQ(Run({ "text", "s.db", "第0部第0章", "--set", "text.txt" }).code, 0);
    Write("syn.txt", "开端");
    ASSERT_EQ(
        Run({ "outline", "s.db", "第0部第0章", "--set", "syn.txt", "--status", "修改" }).code, 0);
    // Taken once text and outline are in place, so that the merge can be held against the complete
    // state before the split.
    const std::string dump = Run({ "dump", "s.db" }).out;

    const CommandResult split = Run({ "split", "chapter", "s.db", "1", "1", "--at", "3" });
    ASSERT_EQ(split.code, 0) << split.err;
    // Position 2 lies right behind the chapter that was split; the key is a fresh one because 0
    // and 1 are in use.
    EXPECT_EQ(split.out, "2 第0部第2章\n");
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "一\r\n二二");
    EXPECT_EQ(Run({ "text", "s.db", "第0部第2章" }).out, "三三三\r\n");
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章" }).out, "修改\n开端");
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第2章" }).out, "草稿\n");
    const std::string keys = Run({ "info", "s.db", "--keys" }).out;
    EXPECT_NE(keys.find("1\t2\t第0部第2章"), std::string::npos) << keys;
    EXPECT_NE(Run({ "history", "s.db", "第0部第0章" }).out, "");

    ASSERT_EQ(Run({ "merge", "chapter", "s.db", "1", "1" }).code, 0);
    EXPECT_EQ(Run({ "dump", "s.db" }).out, dump);
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "一\r\n二二\r\n三三三\r\n");
    EXPECT_EQ(Run({ "outline", "s.db", "第0部第0章" }).out, "修改\n开端");

    const std::string block = Block();
    // The text has three lines, so 9 lies beyond it, and a split at 1 would leave the first
    // chapter nothing.
    EXPECT_EQ(Run({ "split", "chapter", "s.db", "1", "1", "--at", "9" }).code, 1);
    EXPECT_EQ(Run({ "split", "chapter", "s.db", "1", "1", "--at", "1" }).code, 1);
    EXPECT_EQ(Run({ "merge", "chapter", "s.db", "1", "2" }).code, 1) << "the last chapter";
    EXPECT_EQ(Run({ "split", "part", "s.db", "1", "1" }).code, 2);
    EXPECT_EQ(Block(), block);
}

} // namespace

namespace {

// Cards and outlines travel with the story: dump and load, backups; the story file is the same
// with them or without them.
TEST_F(NotesCommandTest, BackupsAndDumpsCarryTheNotes)
{
    // Has to be taken before any card or outline exists; it is the dump without notes loaded
    // further down.
    const std::string plainDump = Run({ "dump", "s.db" }).out;
    const std::string block = Block();
    Write("syn.txt", "细纲：主角进城");
    ASSERT_EQ(
        Run({ "outline", "s.db", "第0部第1章", "--set", "syn.txt", "--status", "定稿" }).code, 0);
    EXPECT_EQ(Block(), block) << "an outline never touches the story file";
    // 11 characters repeated 30 times give 330, far more than the description field holds, so a
    // copy can return the card whole only if its notes came along.
    const std::string card = Repeat("京城是一座古老的城市，", 30);
    Write("card.txt", card);
    ASSERT_EQ(Run({ "card", "s.db", "place", "京城", "--set", "card.txt" }).code, 0);

    const std::string dump = Run({ "dump", "s.db" }).out;
    // If the notes were missing, find would give npos, substr would return the entire dump, and
    // the sizes would be equal.
    EXPECT_EQ(dump.substr(0, dump.find("\"notes\"")).size() < dump.size(), true);
    ASSERT_EQ(Run({ "load", "copy.db" }, dump).code, 0);
    EXPECT_EQ(Run({ "dump", "copy.db" }).out, dump);
    EXPECT_EQ(Run({ "card", "copy.db", "place", "京城" }).out, card);
    EXPECT_EQ(Run({ "outline", "copy.db", "第0部第1章" }).out, "定稿\n细纲：主角进城");
    // A dump without notes loads as before and keeps no notes from the dump it replaces.
    ASSERT_EQ(Run({ "load", "plain.db" }, plainDump).code, 0);
    EXPECT_EQ(Run({ "dump", "plain.db" }).out, plainDump);

    fs::create_directory(folder / "backups");
    const CommandResult backup = Run({ "backup", "s.db", "backups" });
    ASSERT_EQ(backup.code, 0) << backup.err;
    std::string made;
    // The test does not presume the backup's name but looks for it. The notes companion ends in
    // ".notes", so the extension test passes over it.
    for (const auto& entry : fs::directory_iterator(folder / "backups"))
        if (entry.path().extension() == ".db")
            made = "backups/" + entry.path().filename().string();
    // Without a name the checks below would look at the wrong paths.
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(fs::exists(folder / (made + ".notes")));
    EXPECT_EQ(Run({ "card", made, "place", "京城" }).out, card);
    EXPECT_EQ(Run({ "outline", made, "第0部第1章" }).out, "定稿\n细纲：主角进城");
}

} // namespace
