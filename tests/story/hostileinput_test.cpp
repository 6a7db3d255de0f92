// velmora-story fed what an attacker would send: patterns that crash or hang a backtracking
// matcher, names holding control characters, records and manuscripts beyond the size bound.

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/common/storycommand.h"
#include "tests/common/timelimits.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(Run({ "new", "s.db", "--parts", "1", "--chapters", "2" }).code, 0);
    }

    Result Run(const std::vector<std::string>& args)
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    void SetText(const std::string& key, const std::string& text)
    {
        Write("t.txt", text);
        ASSERT_EQ(Run({ "text", "s.db", key, "--set", "t.txt" }).code, 0) << key;
    }

    TempDir m_dir;
    fs::path folder;
};

TEST_F(HostileInputTest, PatternsAnswerOnLongTexts)
{
    SetText("第0部第0章", Repeat("字", 50000));
    SetText("第0部第1章", Repeat("字", 30) + "。");
    const auto start = std::chrono::steady_clock::now();

    const Result found = Run({ "find", "s.db", "字+", "--regex" });
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_EQ(found.out.rfind("第0部第0章:1:1: ", 0), 0u) << found.out.substr(0, 100);
    EXPECT_NE(found.out.find("第0部第1章:1:1: "), std::string::npos);

    const Result dry = Run({ "replace", "s.db", "字+", "文", "--regex", "--dry-run" });
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("2 replacements in 2 chapters (dry run"), std::string::npos)
        << dry.out.substr(dry.out.size() - std::min<std::size_t>(dry.out.size(), 200));

    // Exponential for a backtracking matcher: 2^30 ways to split the run, none ends the text.
    const Result nested = Run({ "find", "s.db", "(字+)+$", "--regex" });
    EXPECT_EQ(nested.code, 0) << nested.err;
    EXPECT_NE(nested.out.find("第0部第0章"), std::string::npos);
    EXPECT_EQ(nested.out.find("第0部第1章"), std::string::npos);

    Write("m.txt", "## " + Repeat("长", 10000) + "\n正文\n## 二\n正文二\n");
    const Result imported = Run({ "import", "s.db", "m.txt", "--pattern", "##.*" });
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("2 chapters imported"), std::string::npos) << imported.out;

    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), kPromptSeconds);
}

TEST_F(HostileInputTest, PatternsRefusedWithAChineseReason)
{
    SetText("第0部第0章", "林林");
    const std::string before = ReadTextFile(folder / "s.db");
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "find", "s.db", "(林)\\1", "--regex" },
            { "replace", "s.db", "(林)\\1", "x", "--regex" } }) {
        const Result refused = Run(args);
        EXPECT_EQ(refused.code, 1) << args[0];
        EXPECT_NE(refused.err.find("正则表达式不支持反向引用“\\1”"), std::string::npos)
            << refused.err;
        EXPECT_TRUE(refused.out.empty()) << refused.out;
    }
    Write("m.txt", "# 一\n正文\n");
    const Result import = Run({ "import", "s.db", "m.txt", "--pattern", "#(.)\\1" });
    EXPECT_EQ(import.code, 1);
    EXPECT_NE(import.err.find("反向引用"), std::string::npos) << import.err;
    const Result large = Run({ "find", "s.db", "\\pL{1000}", "--regex" });
    EXPECT_EQ(large.code, 1);
    EXPECT_NE(large.err.find("正则表达式太大"), std::string::npos) << large.err;
    EXPECT_EQ(ReadTextFile(folder / "s.db"), before);
}

} // namespace
