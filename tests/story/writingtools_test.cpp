// The writing tools' subcommands of velmora-story, run as a program against real files.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/common/storycommand.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

// Starts each test with two parts of three empty chapters, a lead 林儿 and a place 中文城. The two
// names matter to the search test, where they appear as hits outside the chapters.
class WritingToolsCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(Run({ "new", "s.db", "--lead", "林儿", "--place", "中文城", "--parts", "2",
                          "--chapters", "3" })
                      .code,
            0);
    }

    Result Run(const std::vector<std::string>& args)
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args);
    }

    // The text goes through a file in binary mode, so line ends arrive as written. The key in the
    // message tells which call failed, since the test continues after a failure here.
    void SetText(const std::string& key, const std::string& text)
    {
        std::ofstream(folder / "t.txt", std::ios::binary) << text;
        ASSERT_EQ(Run({ "text", "s.db", key, "--set", "t.txt" }).code, 0) << key;
    }
    // Returns the output only; the exit code and error text are dropped.
    std::string Text(const std::string& key) { return Run({ "text", "s.db", key }).out; }

    // Each part's chapter keys in order, from the story as reopened.
    std::vector<std::vector<std::string>> Keys()
    {
        // Parsing throws if the dump is not JSON, which fails the test.
        const nlohmann::json story = nlohmann::json::parse(Run({ "dump", "s.db" }).out);
        std::vector<std::vector<std::string>> keys;
        for (const auto& part : story["parts"]) {
            keys.emplace_back();
            for (const auto& chapter : part["chapters"])
                keys.back().push_back(chapter["key"]);
        }
        return keys;
    }

    TempDir m_dir;
    fs::path folder;
};

// Chapters are addressed by part and position, both from 1, but their texts belong to keys. Moving
// a chapter changes its position and leaves its key alone, so 第0部第0章 may end up in the third part
// with its text.
TEST_F(WritingToolsCommandTest, StructureEditsKeepEachTextWithItsChapter)
{
    SetText("第0部第0章", "第一章的文字");
    SetText("第1部第1章", "第五章的文字");
    // Prints the new position and key. Keys 0 to 2 of this part are taken, so the chapter gets
    // number 3 although it stands second.
    EXPECT_EQ(Run({ "add", "chapter", "s.db", "1", "--after", "1", "--name", "插曲" }).out,
        "2 第0部第3章\n");
    EXPECT_EQ(Run({ "add", "part", "s.db", "--name", "外传" }).out, "3\n");
    EXPECT_EQ(Run({ "add", "chapter", "s.db", "3" }).out, "1 第2部第0章\n");
    ASSERT_EQ(Run({ "move", "chapter", "s.db", "1", "1", "--to", "3", "1" }).code, 0);
    ASSERT_EQ(Run({ "move", "chapter", "s.db", "2", "2", "--to", "2", "1" }).code, 0);
    // Part 1 is now 第0部第3章, 第0部第1章, 第0部第2章, because its first chapter has moved away; position 2
    // is therefore 第0部第1章.
    ASSERT_EQ(Run({ "remove", "chapter", "s.db", "1", "2" }).code, 0); // 第0部第1章

    using Keys_ = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Keys(),
        (Keys_ { { "第0部第3章", "第0部第2章" }, { "第1部第1章", "第1部第0章", "第1部第2章" },
            { "第0部第0章", "第2部第0章" } }));
    EXPECT_EQ(Text("第0部第0章"), "第一章的文字");
    EXPECT_EQ(Text("第1部第1章"), "第五章的文字");
    const nlohmann::json story = nlohmann::json::parse(Run({ "dump", "s.db" }).out);
    EXPECT_EQ(story["parts"][2]["name"], "外传");
    EXPECT_EQ(story["parts"][0]["chapters"][0]["name"], "插曲");

    // The removed chapter's text is kept in the chapter history and stays in the file, and no
    // new chapter takes its key.
    SetText("第0部第2章", "留下");
    // Position 2 is now 第0部第2章, the chapter just given a text.
    ASSERT_EQ(Run({ "remove", "chapter", "s.db", "1", "2" }).code, 0);
    EXPECT_NE(Run({ "history", "s.db", "第0部第2章" }).out.find("removed"), std::string::npos);
    // Number 0 is still used by the chapter moved to part 3, so 1 is the lowest free one. The next
    // call must skip 2, whose text remains, and 3, which is in use, and arrives at 4.
    EXPECT_EQ(Run({ "add", "chapter", "s.db", "1" }).out, "2 第0部第1章\n")
        << "a removed chapter without a text leaves its key free";
    EXPECT_EQ(Run({ "add", "chapter", "s.db", "1" }).out, "3 第0部第4章\n")
        << "第0部第2章 still has its text";
    EXPECT_EQ(Text("第0部第4章"), "");
    // Keys must be unique across the whole story, not just within a part, since a moved chapter
    // keeps the key of its old part.
    std::set<std::string> unique;
    int count = 0;
    for (const auto& part : Keys())
        for (const std::string& key : part)
            unique.insert(key), ++count;
    EXPECT_EQ(static_cast<int>(unique.size()), count);

    const std::string verify
        = std::string(VELMORA_DB_VERIFY) + " -q '" + (folder / "s.db").string() + "'";
    EXPECT_EQ(std::system(verify.c_str()), 0);
}

TEST_F(WritingToolsCommandTest, StructureRefusalsWriteNothing)
{
    // Two parts from SetUp and six more reach the limit of eight, so the first case below is
    // refused.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(Run({ "add", "part", "s.db" }).code, 0);
    // Taken after the parts are added, so that it shows just what the refused commands do.
    const std::string before = Run({ "dump", "s.db" }).out;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Code 2 marks a command that is incomplete or names nothing it can move, code 1 a well-formed
    // one that cannot be carried out. A part of three chapters has four places to insert at, hence
    // 1 to 4. An empty message matches any error text, so that case checks the code alone.
    const std::vector<Case> cases = {
        { { "add", "part", "s.db" }, 1, "作品最多8部" },
        { { "add", "chapter", "s.db", "9" }, 1, "" },
        { { "add", "chapter", "s.db", "1", "--after", "4" }, 1, "第 1 部没有第 4 章" },
        { { "remove", "chapter", "s.db", "2", "4" }, 1, "第 2 部没有第 4 章" },
        { { "move", "chapter", "s.db", "1", "1" }, 2, "--to" },
        { { "move", "chapter", "s.db", "1", "1", "--to", "2", "5" }, 1,
            "第 2 部只能放到第 1 到 4 章" },
        { { "move", "part", "s.db", "1" }, 2, "移动什么" },
        { { "add", "chapter", "missing.db", "1" }, 1, "无法打开数据库" },
    };
    for (const Case& test : cases) {
        const Result result = Run(test.args);
        EXPECT_EQ(result.code, test.code) << test.args[0] << " " << test.args[1];
        EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(Run({ "dump", "s.db" }).out, before);
}

// Each hit is printed as key, line, column and the whole line. Line and column count from 1, and
// columns count characters: in 他说：中文。林儿走了。 the name starts at 7. Names of people and places are
// searched too and follow the chapters.
TEST_F(WritingToolsCommandTest, FindPrintsKeyLineColumnAndContext)
{
    SetText("第0部第1章", "林儿来了。\r\n他说：中文。林儿走了。");
    SetText("第1部第0章", "形状");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        { { "find", "s.db", "林儿" },
            "第0部第1章:1:1: 林儿来了。\n第0部第1章:2:7: 他说：中文。林儿走了。\n人物#1:1:1: "
            "林儿\n" },
        // 中文 is D6D0 CEC4 in GBK and 形 is D0CE: no match across the two characters.
        { { "find", "s.db", "形" }, "第1部第0章:1:1: 形状\n" },
        { { "find", "s.db", "林.来", "--regex" }, "第0部第1章:1:1: 林儿来了。\n" },
        { { "find", "s.db", "中文" },
            "第0部第1章:2:4: 他说：中文。林儿走了。\n地点#1:1:1: 中文城\n" },
        { { "find", "s.db", "不在" }, "" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(Run(test.args).out, test.out) << test.args[2];
    // A pattern that does not compile and an empty one are errors, unlike a search without hits,
    // which prints nothing.
    EXPECT_EQ(Run({ "find", "s.db", "(", "--regex" }).code, 1);
    EXPECT_EQ(Run({ "find", "s.db", "" }).code, 1);
}

TEST_F(WritingToolsCommandTest, ReplaceChangesTheTextsOnlyWithoutDryRun)
{
    SetText("第0部第1章", "林儿来了。中文林儿");
    SetText("第1部第2章", "林儿");
    const Result dry = Run({ "replace", "s.db", "林儿", "小林", "--dry-run" });
    // Each line shows its own replacement alone, so the two hits in one line give two different
    // results. The lead's name is also 林儿 but is not listed: only chapter texts are replaced.
    EXPECT_EQ(dry.out,
        "第0部第1章:1:1: 林儿来了。中文林儿 => 小林来了。中文林儿\n"
        "第0部第1章:1:8: 林儿来了。中文林儿 => 林儿来了。中文小林\n"
        "第1部第2章:1:1: 林儿 => 小林\n"
        "3 replacements in 2 chapters (dry run, nothing written)\n");
    EXPECT_EQ(Text("第0部第1章"), "林儿来了。中文林儿");
    // The bytes of 形 occur across the middle of 中文 in GBK, so a replacement by bytes would damage
    // that text.
    EXPECT_EQ(Run({ "replace", "s.db", "形", "X" }).out, "0 replacements in 0 chapters\n");
    ASSERT_EQ(Run({ "replace", "s.db", "林儿", "小林" }).code, 0);
    EXPECT_EQ(Text("第0部第1章"), "小林来了。中文小林");
    EXPECT_EQ(Text("第1部第2章"), "小林");
    EXPECT_EQ(Run({ "count", "s.db", "第1部第2章" }).out, "2\n");
}

TEST_F(WritingToolsCommandTest, StatsPrintsTheDaysOfTheUserFolder)
{
    // No text has been set yet, so the total is zero but is still printed.
    const Result empty = Run({ "stats", "s.db", "--days", "2" });
    ASSERT_EQ(empty.code, 0) << empty.err;
    EXPECT_EQ(std::count(empty.out.begin(), empty.out.end(), '\n'), 4);
    EXPECT_NE(empty.out.find("total: 0 added, 0 removed, 0 net"), std::string::npos);
    EXPECT_EQ(Run({ "stats", "s.db", "--days", "0" }).code, 1);
    EXPECT_EQ(Run({ "stats", "none.db" }).code, 1);
}

// What the commands change counts as the window's typing does: text --set, replace, import and
// format record today's change of the live count; a dry run records nothing.
TEST_F(WritingToolsCommandTest, StatsCountWhatTheCommandsChanged)
{
    // Cuts the output down to its total line. If that is missing, the whole output is returned so
    // that the failed comparison shows it.
    const auto total = [this] {
        const std::string out = Run({ "stats", "s.db", "--days", "1" }).out;
        const std::size_t at = out.find("total: ");
        return at == std::string::npos ? out : out.substr(at);
    };
    // Six characters count; the full stop does not. Setting 林儿 next takes four away, and the
    // totals keep both figures instead of only the net.
    SetText("第0部第1章", "林儿来了。林儿");
    EXPECT_EQ(total(), "total: 6 added, 0 removed, 6 net\n");
    SetText("第0部第1章", "林儿");
    EXPECT_EQ(total(), "total: 6 added, 4 removed, 2 net\n");
    ASSERT_EQ(Run({ "replace", "s.db", "林儿", "林小儿", "--dry-run" }).code, 0);
    EXPECT_EQ(total(), "total: 6 added, 4 removed, 2 net\n");
    ASSERT_EQ(Run({ "replace", "s.db", "林儿", "林小儿" }).code, 0);
    // The changed count is what matters: 林儿 to 林小儿 adds one, not three added and two removed.
    EXPECT_EQ(total(), "total: 7 added, 4 removed, 3 net\n");
    std::ofstream(folder / "m.txt", std::ios::binary) << "第一章\n山高水长\n";
    const Result imported = Run({ "import", "s.db", "m.txt" });
    ASSERT_EQ(imported.code, 0) << imported.err;
    // The import adds the four characters of 山高水长; the heading 第一章 is not counted.
    EXPECT_EQ(total(), "total: 11 added, 4 removed, 7 net\n");
}

} // namespace
