// The journal's log files take their whole size on the disk when they are made, so that a save
// never finds the disk full half-way through its log.

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "framework/diskroom.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

TEST(DiskRoomTest, EveryLogFileOfAnOpenStoryIsAllocatedInFull)
{
    TempDir dir;
    CStory story;
    NewStoryAnswers answers;
    answers.title = G("长篇");
    NewStoryBuilder::Build(answers, story.Data());
    story.SetPath(dir.file("s.db"));
    ASSERT_EQ(story.SaveStory(), 0);
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(dir.file("s.db.journal"))) {
        if (entry.path().filename().string().rfind("log.", 0) != 0)
            continue;
        struct stat info { };
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, Tovask::DiskRoom::kLogFileBytes)
            << entry.path();
        ++logs;
    }
    EXPECT_GT(logs, 0);
    // Closed, the file keeps no room it reserved and did not use.
    auto& manager = Tovask::DeviceManagerHolder::Instance();
    manager.Unregister(Tovask::kDbDevicePath);
    manager.Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    struct stat file { };
    ASSERT_EQ(::stat(dir.file("s.db").c_str(), &file), 0);
    EXPECT_LE(static_cast<std::uint64_t>(file.st_blocks) * 512,
        static_cast<std::uint64_t>(file.st_size) + (1u << 20));
}

} // namespace
