/*
 * Checks how saving new times for a part or a chapter moves its neighbours, on a story built
 * afresh for each test. SaveTimes takes a part index and a chapter index, where chapter -1 means
 * the part itself, and changes the block in place, so calls within one test build on each other.
 * Expected times are day offsets from 2000-01-01 compared as stamps.
 */
#include <gtest/gtest.h>

#include "story/newstorybuilder.h"
#include "story/timeallocation.h"
#include "tests/common/storytestutil.h"

namespace {

// Three parts of 100 days from 2000-01-01, four chapters each.
class SaveTimesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewStoryAnswers answers;
        // The 300 days make three parts of 100, and a part ends a day before the next starts: part
        // 0 covers days 0 to 99, part 1 days 100 to 199.
        answers.start = kStart;
        answers.end = kStart + 300.0;
        answers.parts = 3;
        answers.chaptersPerPart = 4;
        NewStoryBuilder::Build(answers, data);
    }

    static std::string At(double days) { return (kStart + days).Stamp(); }
    const SpanText& Part(int p) const { return data.parts[p].span; }
    const SpanText& Chapter(int p, int c) const { return data.parts[p].chapters[c].span; }
    DayTime PartStart(int p) const { return SpanText::ParseStamp(Part(p).start); }
    DayTime ChapterStart(int p, int c) const { return SpanText::ParseStamp(Chapter(p, c).start); }

    static inline const DayTime kStart = Day(2000, 1, 1);
    std::unique_ptr<StoryData> block = EmptyBlock();
    // Refers to *block, so it must stay declared after it: members are initialised in declaration
    // order.
    StoryData& data = *block;
};

TEST_F(SaveTimesTest, RefusesNoSelectionAndAnEndBeforeTheStart)
{
    // Part -1 is no selection, and part 3 below is one past the last index of three parts.
    EXPECT_EQ(
        TimeAllocation::SaveTimes(data, -1, -1, kStart, kStart), SaveTimesResult::NothingSelected);
    EXPECT_EQ(
        TimeAllocation::SaveTimes(data, 3, -1, kStart, kStart), SaveTimesResult::NothingSelected);
    EXPECT_EQ(TimeAllocation::SaveTimes(data, 0, -1, kStart, kStart - 1.0),
        SaveTimesResult::EndBeforeStart);
    EXPECT_EQ(Part(0).end.view(), At(99));
}

TEST_F(SaveTimesTest, TheLastPartChangesOnlyItselfAndRespreadsEveryPart)
{
    // Scramble a chapter of part 0 to see that every part is spread again.
    data.parts[0].chapters[2].span.Format(kStart, kStart);
    ASSERT_EQ(
        TimeAllocation::SaveTimes(data, 2, -1, PartStart(2), kStart + 350.0), SaveTimesResult::Ok);
    EXPECT_EQ(Part(2).end.view(), At(350));
    EXPECT_EQ(Part(1).end.view(), At(199));
    // Part 0 still lasts 99 days, 24.75 for each of its 4 chapters, so chapter 2 is back at 2 ×
    // 24.75 = 49.5.
    EXPECT_EQ(Chapter(0, 2).start.view(), At(49.5));
    // 150 days over 4 chapters: 37.5 days each, ending a day before the next.
    EXPECT_EQ(Chapter(2, 1).start.view(), At(237.5));
    EXPECT_EQ(Chapter(2, 1).end.view(), At(274));
}

TEST_F(SaveTimesTest, ThePartAfterStartsTheNextDayAndLastsADayWhenOverrun)
{
    ASSERT_EQ(TimeAllocation::SaveTimes(data, 0, -1, kStart, kStart + 120.0), SaveTimesResult::Ok);
    EXPECT_EQ(Part(1).start.view(), At(121));
    EXPECT_EQ(Part(1).end.view(), At(199));
    EXPECT_EQ(Part(2).start.view(), At(200));

    ASSERT_EQ(
        TimeAllocation::SaveTimes(data, 0, -1, kStart, kStart + 99.0 + 365.0), SaveTimesResult::Ok);
    // The next part must start at 464 + 1 = 465, which is past its old end of 199, so its end
    // becomes 466.
    EXPECT_EQ(Part(1).start.view(), At(465));
    EXPECT_EQ(Part(1).end.view(), At(466));
    EXPECT_EQ(Part(2).start.view(), At(200)); // the parts after the next are left alone
}

TEST_F(SaveTimesTest, APartShorterThanItsChaptersGetsInstants)
{
    ASSERT_EQ(TimeAllocation::SaveTimes(data, 1, -1, PartStart(1), PartStart(1) + 2.0),
        SaveTimesResult::Ok);
    for (int c = 0; c < 4; ++c) {
        // 2 days over 4 chapters are 0.5 each. Ending a day before the next start would put the
        // end before the chapter's own start, so both times are equal.
        EXPECT_EQ(Chapter(1, c).start.view(), At(100 + c * 0.5));
        EXPECT_EQ(Chapter(1, c).end.view(), Chapter(1, c).start.view());
    }
}

TEST_F(SaveTimesTest, TheLastChapterChangesOnlyItself)
{
    std::vector<StoryChapter> before(data.parts[0].chapters, data.parts[0].chapters + 3);
    ASSERT_EQ(TimeAllocation::SaveTimes(data, 0, 3, ChapterStart(0, 3), kStart + 200.0),
        SaveTimesResult::Ok);
    EXPECT_EQ(Chapter(0, 3).end.view(), At(200));
    // Comparing raw bytes shows a change to any field of the three earlier chapters, not just to
    // their times.
    EXPECT_EQ(std::memcmp(before.data(), data.parts[0].chapters, 3 * sizeof(StoryChapter)), 0);
    EXPECT_EQ(Part(0).end.view(), At(99));
}

TEST_F(SaveTimesTest, AChapterSpreadsTheFollowingOnesOverTheRestOfItsPart)
{
    ASSERT_EQ(TimeAllocation::SaveTimes(data, 0, 0, kStart, kStart + 38.0), SaveTimesResult::Ok);
    // Chapters 1-3 share days 39 to 99: 20 days apart.
    EXPECT_EQ(Chapter(0, 1).start.view(), At(39));
    EXPECT_EQ(Chapter(0, 1).end.view(), At(58));
    // The step is (99 − 39) / 3 = 20, so chapter 3 starts at 39 + 2 × 20 = 79 and ends at 79 + 20
    // − 1 = 98, a day short of the part's end.
    EXPECT_EQ(Chapter(0, 3).start.view(), At(79));
    EXPECT_EQ(Chapter(0, 3).end.view(), At(98));
}

TEST_F(SaveTimesTest, AChapterBeyondItsPartCollapsesTheFollowingOnes)
{
    ASSERT_EQ(TimeAllocation::SaveTimes(data, 0, 1, ChapterStart(0, 1), kStart + 150.0),
        SaveTimesResult::Ok);
    EXPECT_EQ(Chapter(0, 1).end.view(), At(150));
    // (99 − 151) / 2 = −26 days apart, each a single instant; the part is not widened.
    EXPECT_EQ(Chapter(0, 2).start.view(), At(151));
    EXPECT_EQ(Chapter(0, 2).end.view(), At(151));
    EXPECT_EQ(Chapter(0, 3).start.view(), At(125));
    EXPECT_EQ(Chapter(0, 3).end.view(), At(125));
    EXPECT_EQ(Part(0).end.view(), At(99));
}

} // namespace
