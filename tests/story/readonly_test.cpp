// Commands that only read open the story read-only: they work where nothing may be written and
// leave nothing beside the story, also when cut short.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/storycommand.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"

namespace fs = std::filesystem;

namespace {

// Commands that could change the story are given --dry-run. The export writes to "out", which lies
// outside the story's folder, so it can succeed while that folder is locked.
const std::vector<std::vector<std::string>> kReaders = {
    { "info", "d/s.db" },
    { "dump", "d/s.db" },
    { "overview", "d/s.db", "第0部第0章" },
    { "text", "d/s.db", "第0部第0章" },
    { "count", "d/s.db", "第0部第0章" },
    { "export", "d/s.db", "out" },
    { "find", "d/s.db", "雨" },
    { "stats", "d/s.db" },
    { "selection", "d/s.db" },
    { "replace", "d/s.db", "雨", "雪", "--dry-run" },
    { "format", "d/s.db", "--dry-run" },
    { "history", "d/s.db", "第0部第0章" },
};

class ReadOnlyTest : public ::testing::Test {
protected:
    // Commands run in the parent of the story's folder, which stays writable in these tests.
    CommandResult Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, m_dir.path(), args, &input);
    }

    void MakeStory()
    {
        fs::create_directories(Folder());
        fs::create_directories(fs::path(m_dir.path()) / "out");
        ASSERT_EQ(
            Run({ "new", "d/s.db", "--title", "长篇", "--parts", "1", "--chapters", "2" }).code, 0);
        // Saving twice gives the chapter an earlier version, so the history file the checks expect
        // is there before the folder is locked.
        for (const char* text : { "雨。", "  雨  下着。" })
            ASSERT_EQ(Run({ "text", "d/s.db", "第0部第0章", "--set", "-" }, text).code, 0);
    }

    void ExpectEveryReaderWorksAndLeavesOnlyTheStory()
    {
        for (const std::vector<std::string>& reader : kReaders) {
            const CommandResult result = Run(reader);
            EXPECT_EQ(result.code, 0) << reader[0] << ": " << result.err;
            // Checked after each command and not once at the end, so that a stray file is blamed
            // on the command that left it.
            EXPECT_EQ(Names(), (std::vector<std::string> { "s.db", "s.db.history" })) << reader[0];
        }
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting makes the exact comparison possible.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder() const { return fs::path(m_dir.path()) / "d"; }

    TempDir m_dir;
};

TEST_F(ReadOnlyTest, EveryReaderWorksInAFolderAndOnFilesNoOneMayWrite)
{
    MakeStory();
    ::chmod((Folder() / "s.db").c_str(), 0444);
    ::chmod((Folder() / "s.db.history").c_str(), 0444);
    ::chmod(Folder().c_str(), 0555);
    // Write permission returns to the folder afterwards, because entries cannot be removed from a
    // folder without it.
    ExpectEveryReaderWorksAndLeavesOnlyTheStory();
    ::chmod(Folder().c_str(), 0755);
}

TEST_F(ReadOnlyTest, EveryReaderWorksOnAReadOnlyDisk)
{
    fs::create_directories(Folder());
    // Mounted before the story is made, so that the story lies on this disk and not hidden
    // underneath it.
    TmpfsMount mount(Folder().string(), 128);
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    MakeStory();
    // Possible only after MakeStory, which has to write here.
    ASSERT_TRUE(mount.RemountReadOnly());
    ExpectEveryReaderWorksAndLeavesOnlyTheStory();
}

TEST_F(ReadOnlyTest, AFindCutShortLeavesNothingBesideTheStory)
{
    MakeStory();
    for (int n = 0; n < 3; ++n) {
        // head leaves after one byte and closes the pipe, so the command can be stopped while
        // still writing. The pipeline's status is that of head, so the command's own end does not
        // count.
        const std::string command = "cd '" + m_dir.path() + "' && VELMORA_HOME='" + m_dir.path()
            + "/home' '" + VELMORA_STORY_COMMAND + "' find d/s.db 雨 | head -c 1 >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_EQ(Names(), (std::vector<std::string> { "s.db", "s.db.history" }));
}

} // namespace
