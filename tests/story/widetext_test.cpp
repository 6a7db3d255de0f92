/*
 * Sends each character of a table through velmora-story and checks that it comes back unchanged
 * from storing, counting, searching, exporting, dumping, loading and importing. The fixture makes
 * a new story for each test, and the two parameterized tests run once per table row. Commands take
 * and print UTF-8, while the plain export shows the stored bytes, so a row holds both forms. A
 * separate test without the fixture covers input that must be refused.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "story/gbkcodec.h"
#include "tests/common/casename.h"
#include "tests/common/storycommand.h"

namespace fs = std::filesystem;

namespace {

// Characters GBK lacks (stored as GB18030) and one of the code page's user-defined area, through
// every command that takes or gives a text.
struct WideCase {
    const char* what;
    // The form typed on the command line, put in files and expected in printed output.
    const char* utf8;
    // The bytes expected in the plain export, two or four of them.
    const char* stored;
};

const WideCase kWideCases[] = { { "emoji", "😀", "\x94\x39\xFC\x36" },
    { "CJK extension B", "𠮷", "\x95\x34\xB2\x35" }, { "U+4DAE", "䶮", "\xFE\x9F" },
    { "katakana middle dot", "・", "\x81\x39\xA7\x39" }, { "wave dash", "〜", "\x81\x39\xA4\x31" },
    { "user-defined area", "\xEE\x80\x80", "\xAA\xA1" } };

class WideTextTest : public ::testing::TestWithParam<WideCase> {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_EQ(
            Run({ "new", "s.db", "--title", "长篇", "--parts", "1", "--chapters", "2" }).code, 0);
    }
    // The input is handed over on every call, empty unless given; only loading a dump uses it
    // here.
    CommandResult Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args, &input);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    TempDir m_dir;
    fs::path folder;
};

TEST_P(WideTextTest, IsStoredPrintedCountedFoundAndExported)
{
    const WideCase& c = GetParam();
    const std::string u = c.utf8;
    // Digits next to it: the second and fourth bytes of a four-byte character are digits.
    const std::string text = "前" + u + "后9\r\n" + u + "\r\n";
    Write("text.txt", text);
    const CommandResult set = Run({ "text", "s.db", "第0部第0章", "--set", "text.txt" });
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, text);
    // 前, the character, 后 and the character again make 4; the digit and the line breaks add
    // nothing. Four stored bytes still count as one.
    EXPECT_EQ(Run({ "count", "s.db", "第0部第0章" }).out, "4\n");
    EXPECT_EQ(Run({ "count", "--file", "text.txt" }).out, "4\n");

    // Columns count characters, not bytes: the match after 前 is at column 2 whatever its stored
    // length.
    EXPECT_EQ(Run({ "find", "s.db", u }).out,
        "第0部第0章:1:2: 前" + u + "后9\n第0部第0章:2:1: " + u + "\n");
    // No digit, nor the two halves of two characters, matches inside a character.
    for (const char* digit : { "9", "6", "5", "1", "0" }) {
        const std::string found = Run({ "find", "s.db", digit }).out;
        EXPECT_EQ(found, std::string(digit) == "9" ? "第0部第0章:1:4: 前" + u + "后9\n" : "")
            << digit;
    }

    fs::create_directory(folder / "out");
    ASSERT_EQ(Run({ "export", "s.db", "out" }).code, 0);
    const std::string stored = c.stored;
    EXPECT_EQ(ReadTextFile(folder / "out/第1部第1章.txt"),
        GbkCodec::literal("前") + stored + GbkCodec::literal("后") + "9\r\n" + stored + "\r\n");
    // Same file name as the plain export, so it is overwritten; the UTF-8 form also has LF in
    // place of CRLF.
    ASSERT_EQ(Run({ "export", "s.db", "out", "--utf8" }).code, 0);
    EXPECT_EQ(ReadTextFile(folder / "out/第1部第1章.txt"), "前" + u + "后9\n" + u + "\n");
    ASSERT_EQ(Run({ "export", "s.db", "out", "--single" }).code, 0);
    EXPECT_NE(
        ReadTextFile(folder / "out/长篇.txt").find("前" + u + "后9\n" + u), std::string::npos);
    ASSERT_EQ(Run({ "export", "s.db", "out", "--format", "md" }).code, 0);
    EXPECT_NE(ReadTextFile(folder / "out/长篇.md").find(u), std::string::npos);
}

TEST_P(WideTextTest, NamesImportsAndDumpsKeepIt)
{
    const WideCase& c = GetParam();
    const std::string u = c.utf8;
    ASSERT_EQ(Run({ "add", "place", "s.db", "城" + u, "--desc", u + "之地" }).code, 0);
    const std::string dump = Run({ "dump", "s.db" }).out;
    // The dump holds the character itself, not a JSON escape.
    EXPECT_NE(dump.find("\"name\": \"城" + u + "\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"desc\": \"" + u + "之地\""), std::string::npos);
    ASSERT_EQ(Run({ "load", "copy.db" }, dump).code, 0);
    // Dumping the loaded copy must give the same bytes, so nothing is lost in either direction.
    EXPECT_EQ(Run({ "dump", "copy.db" }).out, dump);

    Write("book.txt", "第一章 " + u + "来\n正文" + u + "\n");
    const CommandResult imported = Run({ "import", "s.db", "book.txt" });
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("第一章 " + u + "来  3"), std::string::npos) << imported.out;
    // The story already has two chapters, so the imported one takes the third key. Its count of 3
    // above is 正文 plus the character.
    EXPECT_EQ(Run({ "text", "s.db", "第0部第2章" }).out, "正文" + u);
}

// Without this the parameterized tests have no cases to run. Six rows and two tests make twelve
// runs.
INSTANTIATE_TEST_SUITE_P(
    Characters, WideTextTest, ::testing::ValuesIn(kWideCases), CaseNameOfWhat());

// Input that is no character is still refused, with its place: half a UTF-8 character, a lone
// surrogate, the replacement mark.
TEST(WideTextRefusals, NameThePlace)
{
    // A plain TEST has no fixture, so it keeps its own folder for the whole test.
    TempDir dir;
    const fs::path folder = dir.path();
    auto run = [&](const std::vector<std::string>& args) {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args);
    };
    ASSERT_EQ(run({ "new", "s.db", "--title", "长篇" }).code, 0);
    struct Refusal {
        std::string bytes;
        std::string message;
        bool manuscript; // also refused as a manuscript (a lone surrogate's bytes read as GBK)
    };
    // The first two are not valid UTF-8, and offset 3 is the byte right after "ab" and the
    // newline. The third is valid UTF-8, so it is reported by line and column: 中 is column 1 and
    // the mark column 2.
    const Refusal refusals[] = {
        { "ab\n\xF0\x9F\x98", "half.txt 不是 UTF-8：偏移 3 处的字节", true },
        { "ab\n\xED\xA0\x80", "half.txt 不是 UTF-8：偏移 3 处的字节", false },
        { "ab\n\xE4\xB8\xAD\xEF\xBF\xBD", "half.txt, line 2, column 2: the character", true },
    };
    for (const Refusal& r : refusals) {
        std::ofstream(folder / "half.txt", std::ios::binary) << r.bytes;
        const CommandResult set = run({ "text", "s.db", "第0部第0章", "--set", "half.txt" });
        EXPECT_EQ(set.code, 1);
        EXPECT_NE(set.err.find(r.message), std::string::npos) << set.err;
        if (!r.manuscript)
            continue;
        const CommandResult imported = run({ "import", "s.db", "half.txt" });
        EXPECT_EQ(imported.code, 1);
        // The column is left open here; only the file and the line are fixed.
        EXPECT_NE(imported.err.find("half.txt, line 2, column "), std::string::npos)
            << imported.err;
    }
    // After all the refusals the chapter is still empty, so not even the valid start of a file was
    // stored.
    EXPECT_EQ(run({ "text", "s.db", "第0部第0章" }).out, "");
}

} // namespace
