/*
 * Checks the daily writing record: words added and removed per day, streaks, speed and storage.
 * The fixture gives each test a temporary folder and a clock it sets through now, so days pass
 * without waiting. Record files a change under the current day, Save writes the record out, and
 * Load brings it back in a new object.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "panel/core/writingstats.h"

namespace fs = std::filesystem;

namespace {

// Fields past their range roll over in mktime, which the streak test uses: 33 February 2026
// becomes 5 March. The -1 lets the library work out summer time.
std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class WritingStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array, because mkdtemp puts the final name into it.
        char pattern[] = "/tmp/velmora-stats-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    WritingStats Stats(const std::string& story = "a.db")
    {
        // The clock reads the fixture's now at each call, so changing now also affects objects
        // already made.
        return WritingStats(folder + "/user", folder + "/" + story, [this] { return now; });
    }

    std::string folder;
    std::time_t now = LocalTime(2026, 12, 17, 23, 58);
};

TEST_F(WritingStatsTest, CountsEachDayApartAcrossMidnightAndKeepsThem)
{
    {
        // This object ends with the block, so what the next one reports must come from the saved
        // file.
        WritingStats stats = Stats();
        ASSERT_EQ(stats.Load(), 0);
        stats.Record(500);
        stats.Record(-20);
        now = LocalTime(2026, 12, 18, 0, 1);
        stats.Record(300);
        ASSERT_EQ(stats.Save(), 0);
    }
    WritingStats stats = Stats();
    ASSERT_EQ(stats.Load(), 0);
    // Days without a record are filled in, and today comes last.
    const std::vector<WritingStats::Day> days = stats.LastDays(3);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].date, "2026-12-16");
    EXPECT_EQ(days[0].net(), 0);
    EXPECT_EQ(days[1].date, "2026-12-17");
    EXPECT_EQ(days[1].added, 500);
    EXPECT_EQ(days[1].removed, 20);
    EXPECT_EQ(days[2].date, "2026-12-18");
    EXPECT_EQ(stats.Today().net(), 300);

    EXPECT_FALSE(fs::exists(folder + "/a.db")) << "nothing is written beside the story";
    EXPECT_EQ(fs::path(stats.FilePath()).parent_path(), fs::path(folder + "/user/statistics"));
    EXPECT_NE(Stats("b.db").FilePath(), stats.FilePath()) << "one record per story file";
}

TEST_F(WritingStatsTest, LongestStreakOfDaysReachingTheGoal)
{
    WritingStats stats = Stats();
    // For a goal of 1000 the runs are 2, 3 and 1 days, as 0 and 999 break them.
    const int nets[] = { 1000, 1200, 0, 1000, 1000, 1000, 999, 2000 };
    for (int i = 0; i < 8; ++i) {
        now = LocalTime(2026, 2, 26 + i, 12, 0); // through the end of February
        stats.Record(nets[i]);
    }
    EXPECT_EQ(stats.LongestStreak(1000), 3);
    EXPECT_EQ(stats.LongestStreak(2000), 1);
    // A goal of zero gives no streak, although every day would reach it.
    EXPECT_EQ(stats.LongestStreak(0), 0);
}

TEST_F(WritingStatsTest, SessionSpeedPerHour)
{
    WritingStats stats = Stats();
    stats.Record(100);
    EXPECT_EQ(stats.SessionSpeed(), 0) << "no figure in the first minute";
    now += 1800;
    stats.Record(400);
    // 100 + 400 in half an hour makes 1000 an hour.
    EXPECT_DOUBLE_EQ(stats.SessionSpeed(), 1000.0);
}

TEST_F(WritingStatsTest, AnUnreadableRecordIsNeverOverwritten)
{
    WritingStats stats = Stats();
    // Nothing has been saved yet, so the folder has to be made by hand.
    fs::create_directories(fs::path(stats.FilePath()).parent_path());
    std::ofstream(stats.FilePath()) << "not json";
    EXPECT_EQ(stats.Load(), -1);
    stats.Record(10);
    // After a failed Load, Save must refuse too, or the new count would replace the unreadable
    // file.
    EXPECT_EQ(stats.Save(), -1);
    std::ifstream in(stats.FilePath());
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "not json");
}

} // namespace
