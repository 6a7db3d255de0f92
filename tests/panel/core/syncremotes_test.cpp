/*
 * Checks which sync remote a story gets: its own if one is remembered, else a folder named after
 * the story file under the shared remote.
 */
#include <gtest/gtest.h>

#include "framework/config.h"
#include "panel/core/syncremotes.h"
#include "tests/common/tempdir.h"

namespace {

TEST(SyncRemotesTest, AStoryHasItsOwnRemoteOrItsOwnFolderInTheSharedOne)
{
    TempDir home;
    auto& config = Tovask::ConfigHolder::Instance();
    SyncRemotes remotes(home.path());
    std::string error;

    config.Set("/config/sync/remote", "");
    EXPECT_EQ(remotes.Of("/书/长篇.db"), "") << "nothing named: the window asks";
    config.Set("/config/sync/remote", "网盘:小说");
    EXPECT_EQ(remotes.Of("/书/长篇.db"), "网盘:小说/长篇");
    EXPECT_EQ(remotes.Of("/书/短篇.db"), "网盘:小说/短篇") << "two stories never share a folder";

    ASSERT_TRUE(remotes.Remember("/书/长篇.db", "备份:长篇", error)) << error;
    // A fresh object over the same folder shows that the choice was stored.
    EXPECT_EQ(SyncRemotes(home.path()).Of("/书/长篇.db"), "备份:长篇");
    EXPECT_EQ(remotes.Of("/书/短篇.db"), "网盘:小说/短篇");
    // An empty remote drops the story's own choice.
    ASSERT_TRUE(remotes.Remember("/书/长篇.db", "", error));
    EXPECT_EQ(remotes.Of("/书/长篇.db"), "网盘:小说/长篇");
    // The configuration is shared by the whole process, so later tests would see a leftover value.
    config.Set("/config/sync/remote", "");
}

} // namespace
