// A chapter whose record cannot be found although the story says it has a text is damage: the
// commands say so and name it, never print an empty text.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "story/gbkcodec.h"
#include "tests/common/storycommand.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPageSize = 8192;
constexpr std::size_t kPageTypeOffset = 25;
constexpr char kLeafPage = 5;

// Changes the last byte of key where it lies on a B-tree leaf page (not in the block, whose
// copy of the key lies on overflow pages). False when the key is on no leaf page.
bool DamageKeyOnLeaf(const fs::path& file, const std::string& key)
{
    std::string bytes = ReadTextFile(file);
    for (std::size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
        const std::size_t page = at / kPageSize * kPageSize;
        if (bytes[page + kPageTypeOffset] != kLeafPage)
            continue;
        bytes[at + key.size() - 1] ^= 0x01;
        WriteTextFile(file, bytes);
        return true;
    }
    return false;
}

TEST(DamagedChapterTest, AKeyChangedOnItsLeafPageIsReportedAsDamagedByEveryReader)
{
    TempDir dir;
    const auto run = [&dir](const std::vector<std::string>& args, const std::string& input = "") {
        return RunStoryCommand(VELMORA_STORY_COMMAND, dir.path(), args, &input);
    };
    ASSERT_EQ(run({ "new", "s.db", "--title", "长篇", "--parts", "1", "--chapters", "2" }).code, 0);
    ASSERT_EQ(run({ "text", "s.db", "第0部第1章", "--set", "-" }, "雨还在下。").code, 0);
    ASSERT_EQ(run({ "text", "s.db", "第0部第0章", "--set", "-" }, "天亮了。").code, 0);
    ASSERT_TRUE(DamageKeyOnLeaf(fs::path(dir.path()) / "s.db", GbkCodec::literal("第0部第1章")));
    fs::create_directory(fs::path(dir.path()) / "out");

    for (const char* reader : { "text", "count" }) {
        const CommandResult result = run({ reader, "s.db", "第0部第1章" });
        EXPECT_EQ(result.code, 1) << reader;
        EXPECT_NE(result.err.find("损坏"), std::string::npos) << reader << ": " << result.err;
        EXPECT_NE(result.err.find("第0部第1章"), std::string::npos) << result.err;
    }
    const CommandResult exported = run({ "export", "s.db", "out" });
    EXPECT_EQ(exported.code, 1);
    EXPECT_NE(exported.err.find("1 章没有写入"), std::string::npos) << exported.err;
    EXPECT_NE(exported.err.find("已损坏"), std::string::npos) << exported.err;
    // The sound chapter still reads, and the damaged one got no empty file.
    EXPECT_EQ(run({ "text", "s.db", "第0部第0章" }).out, "天亮了。");
    for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / "out"))
        EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
}

} // namespace

namespace {

// load never stores what it would have to cut or detach: a NUL inside a text, a chapter without
// a key.
TEST(LoadRefusalTest, ATitleWithANulAndAnEmptyChapterKeyAreRefused)
{
    TempDir dir;
    const auto run = [&dir](const std::vector<std::string>& args, const std::string& input = "") {
        return RunStoryCommand(VELMORA_STORY_COMMAND, dir.path(), args, &input);
    };
    ASSERT_EQ(run({ "new", "s.db", "--title", "长篇", "--parts", "1", "--chapters", "2" }).code, 0);
    const std::string json = run({ "dump", "s.db" }).out;
    const std::string before = ReadTextFile(fs::path(dir.path()) / "s.db");
    const std::vector<std::pair<std::string, std::string>> edits
        = { { "\"长篇\"", "\"a\\u0000b\"" }, { "\"第0部第1章\"", "\"\"" } };
    for (const auto& [from, to] : edits) {
        std::string edited = json;
        const std::size_t at = edited.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        edited.replace(at, from.size(), to);
        const CommandResult result = run({ "load", "s.db" }, edited);
        EXPECT_EQ(result.code, 1) << to;
        EXPECT_NE(result.err.find(to == "\"\"" ? "is empty" : "NUL"), std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(ReadTextFile(fs::path(dir.path()) / "s.db") == before);
}

} // namespace
