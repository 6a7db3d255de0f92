/*
 * Checks that a group of file writes takes effect together at Commit and leaves no trace when
 * abandoned. Real files and a symbolic link in a temporary folder serve as targets, and the
 * folder's contents and entry count are compared before and after.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "panel/core/filebatch.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode. A file that cannot be opened gives an empty string.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the folder's direct entries, links included, so a leftover temporary file shows up as one
// too many.
std::size_t Entries(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The targets change only at Commit, a planted link is replaced rather than followed, and a
// batch that is never committed leaves nothing behind.
TEST(FileBatchTest, ReplacesEveryFileAtCommitAndLeavesNothingOtherwise)
{
    TempDir dir;
    const fs::path folder = dir.path();
    std::ofstream(folder / "old.txt") << "old";
    std::ofstream(folder / "elsewhere.txt") << "keep";
    fs::create_symlink(folder / "elsewhere.txt", folder / "link.txt");
    {
        // The inner scope destroys the batch before the folder is examined, so its clean-up is
        // part of what is tested.
        FileBatch batch;
        std::string error;
        ASSERT_TRUE(batch.Add((folder / "old.txt").string(), "new", error)) << error;
        ASSERT_TRUE(batch.Add((folder / "link.txt").string(), "mine", error)) << error;
        ASSERT_TRUE(batch.Add((folder / "fresh.txt").string(), "made", error)) << error;
        EXPECT_EQ(Contents(folder / "old.txt"), "old") << "nothing changes before Commit";
        EXPECT_FALSE(fs::exists(folder / "fresh.txt"));
        ASSERT_TRUE(batch.Commit(error)) << error;
    }
    EXPECT_EQ(Contents(folder / "old.txt"), "new");
    EXPECT_EQ(Contents(folder / "fresh.txt"), "made");
    EXPECT_FALSE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(Contents(folder / "link.txt"), "mine");
    EXPECT_EQ(Contents(folder / "elsewhere.txt"), "keep");
    // These are old.txt, elsewhere.txt, link.txt and fresh.txt.
    EXPECT_EQ(Entries(folder), 4u) << "no temporary file left";

    {
        FileBatch abandoned;
        std::string error;
        ASSERT_TRUE(abandoned.Add((folder / "old.txt").string(), "lost", error));
        std::string noFolder;
        // A missing parent folder is refused at Add already, and the message names the path.
        EXPECT_FALSE(abandoned.Add((folder / "missing/x.txt").string(), "x", noFolder));
        EXPECT_NE(noFolder.find("missing"), std::string::npos) << noFolder;
    }
    EXPECT_EQ(Contents(folder / "old.txt"), "new");
    // The valid entry was pending when the batch went out of scope, yet the count is unchanged.
    EXPECT_EQ(Entries(folder), 4u);
}

} // namespace
