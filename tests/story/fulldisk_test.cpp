// Every writing command on a nearly full disk: it does its work or refuses with "磁盘空间不足",
// and once the space is freed the story and its history are whole, with every version.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/storycommand.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"

namespace fs = std::filesystem;

namespace {

// One row of the test: how much room to leave, and the command to run then. The name becomes part
// of the test's name, so it must keep to letters, digits and underscores. An empty input makes the
// test feed the story's own dump instead.
struct FullDiskCase {
    std::string name;
    double freeMegabytes;
    std::vector<std::string> args; // in the mounted folder "m"
    std::string input;
};

const std::vector<std::string> kKeys = { "第0部第0章", "第0部第1章", "第0部第2章" };

// 8000 lines of 31 bytes in UTF-8 make about 248,000 bytes, more than the 200 KB level leaves
// free.
std::string Manuscript()
{
    std::string text;
    for (int chapter = 1; chapter <= 40; ++chapter) {
        text += "第" + std::to_string(chapter) + "章 新来的\n";
        for (int line = 0; line < 200; ++line)
            text += "他们在雨里走了很久。\n";
    }
    return text;
}

class FullDiskTest : public ::testing::TestWithParam<FullDiskCase> {
protected:
    CommandResult Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, m_dir.path(), args, &input);
    }

    // A story with three chapter texts, each with two earlier versions in its history.
    void MakeStory()
    {
        ASSERT_EQ(
            Run({ "new", "m/s.db", "--title", "长篇", "--parts", "1", "--chapters", "3" }).code, 0);
        for (const std::string& key : kKeys)
            for (const char* text : { "旧的雨", "中间的雨", "现在的雨" })
                ASSERT_EQ(Run({ "text", "m/s.db", key, "--set", "-" }, text).code, 0);
    }

    // Each chapter's text and each of its versions' texts.
    std::map<std::string, std::vector<std::string>> Snapshot()
    {
        // Entry 0 is the current text. The versions follow, each with its number in front of its
        // text, so a renumbered version counts as a change. Numbers that cannot be shown are left
        // out. The story starts with two versions, and asking up to 8 also catches those that a
        // command adds.
        std::map<std::string, std::vector<std::string>> texts;
        for (const std::string& key : kKeys) {
            std::vector<std::string>& chapter = texts[key];
            chapter.push_back(Run({ "text", "m/s.db", key }).out);
            for (int number = 1; number <= 8; ++number) {
                const CommandResult shown
                    = Run({ "history", "m/s.db", key, "--show", std::to_string(number) });
                if (shown.code == 0)
                    chapter.push_back(std::to_string(number) + ":" + shown.out);
            }
        }
        return texts;
    }

    // Runs the external verifier on a file in the mounted folder. Its exit status alone decides,
    // as its output is thrown away.
    bool Verifies(const std::string& name)
    {
        const std::string command = std::string(VELMORA_DB_VERIFY) + " -q '" + m_dir.path() + "/m/"
            + name + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    TempDir m_dir;
};

// The dump and the snapshot are taken before the disk is filled. Then the command runs, the filler
// goes, and the checks see the files with room to spare, so a failure there points to lost or
// damaged data and not to lack of space.
TEST_P(FullDiskTest, RefusesOrSucceedsAndTheStoryStaysWhole)
{
    const FullDiskCase& param = GetParam();
    const fs::path mounted = fs::path(m_dir.path()) / "m";
    fs::create_directory(mounted);
    TmpfsMount mount(mounted.string(), 80);
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Both input files lie outside the mount, so they take none of its room.
    std::ofstream(mounted.parent_path() / "more.txt") << Manuscript();
    std::ofstream(mounted.parent_path() / "new.txt") << "新的雨";
    MakeStory();
    const std::string json = Run({ "dump", "m/s.db" }).out;
    const auto before = Snapshot();

    ASSERT_TRUE(mount.Fill((mounted / "filler").string(), param.freeMegabytes));
    // Load gets the dump on its standard input, so where it succeeds it writes back the same
    // story.
    const CommandResult result = Run(param.args, param.input.empty() ? json : param.input);
    if (result.code != 0) {
        EXPECT_NE(result.err.find("磁盘空间不足"), std::string::npos) << result.err;
    }
    // One line for the user, not the library's page-by-page complaints.
    EXPECT_EQ(result.err.find("BDB"), std::string::npos) << result.err;
    fs::remove(mounted / "filler");

    EXPECT_EQ(Run({ "info", "m/s.db" }).code, 0);
    EXPECT_FALSE(fs::exists(mounted / "s.db.journal"));
    // Names starting with ".velmora-" belong to temporary copies; none may remain, whether the
    // command worked or refused.
    for (const auto& entry : fs::recursive_directory_iterator(mounted))
        EXPECT_NE(entry.path().filename().string().rfind(".velmora-", 0), 0u) << entry.path();
    EXPECT_TRUE(Verifies("s.db"));
    EXPECT_TRUE(Verifies("s.db.history"));
    const auto after = Snapshot();
    for (const std::string& key : kKeys) {
        // The loop below starts at 1 because a command that succeeded may have changed the current
        // text. After a refusal the whole lists must match, so not even a new version may appear.
        const std::vector<std::string>& was = before.at(key);
        const std::vector<std::string>& now = after.at(key);
        ASSERT_FALSE(now.empty());
        // Every earlier version is still there; a refused command changed nothing.
        for (std::size_t n = 1; n < was.size(); ++n)
            EXPECT_NE(std::find(now.begin(), now.end(), was[n]), now.end()) << key << " " << was[n];
        if (result.code != 0) {
            EXPECT_EQ(now, was) << key;
        }
    }
    // The disk has room again: the same command now works.
    if (result.code != 0) {
        EXPECT_EQ(Run(param.args, param.input.empty() ? json : param.input).code, 0);
    }
}

// A backup killed half-way leaves its hidden copy folder; the next backup clears it.
TEST(BackupLeftoverTest, TheNextBackupRemovesACopyFolderLeftByAKilledOne)
{
    TempDir dir;
    const auto run = [&dir](const std::vector<std::string>& args) {
        return RunStoryCommand(VELMORA_STORY_COMMAND, dir.path(), args);
    };
    ASSERT_EQ(run({ "new", "s.db", "--title", "长篇" }).code, 0);
    fs::create_directories(fs::path(dir.path()) / "b" / ".velmora-Ab12Cd");
    std::ofstream(fs::path(dir.path()) / "b" / ".velmora-Ab12Cd" / "copy.db") << "half";
    ASSERT_EQ(run({ "backup", "s.db", "b" }).code, 0);
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "b" / ".velmora-Ab12Cd"));
    // One entry means the new backup alone: the old folder is gone and this run left no copy
    // folder of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir.path()) / "b"), {}), 1);
}

// Six commands at four levels give 24 rows, with names such as "ImportFree16K" that stay unique
// because each pair occurs once.
std::vector<FullDiskCase> Cases()
{
    // The levels are in megabytes, so 16.0 / 1024 is 16 KB.
    const std::vector<std::pair<const char*, double>> levels = { { "NoRoom", 0 },
        { "Free16K", 16.0 / 1024 }, { "Free200K", 200.0 / 1024 }, { "Free3M", 3 } };
    const std::vector<std::pair<const char*, std::vector<std::string>>> operations = {
        { "Import", { "import", "m/s.db", "more.txt" } },
        { "TextSet", { "text", "m/s.db", "第0部第1章", "--set", "new.txt" } },
        { "Replace", { "replace", "m/s.db", "雨", "雪" } },
        { "Format", { "format", "m/s.db" } },
        { "Backup", { "backup", "m/s.db", "m/backups" } },
        { "Load", { "load", "m/s.db" } },
    };
    std::vector<FullDiskCase> cases;
    for (const auto& [operation, args] : operations)
        for (const auto& [level, free] : levels)
            cases.push_back({ std::string(operation) + level, free, args, "" });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Levels, FullDiskTest, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<FullDiskCase>& row) { return row.param.name; });

} // namespace
