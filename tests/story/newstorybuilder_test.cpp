/*
 * Checks how NewStoryBuilder::Build turns the answers of a new story into a filled StoryData
 * block. Each test prepares answers, builds them into a block from EmptyBlock and reads back
 * counts, names, keys and times, the times as 14-digit stamps. Several tests build into the same
 * block more than once, so they also need Build to replace the counts and values they check from
 * the earlier story. Parts divide the story's time, and chapters divide the time of their part.
 */
#include <gtest/gtest.h>

#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"

namespace {

// The start is a fixed date, so that stamps can be compared exactly. Title, place, lead and sex
// keep the defaults of NewStoryAnswers.
NewStoryAnswers Answers(int parts, int chapters, bool relative = true)
{
    NewStoryAnswers answers;
    answers.start = Day(2013, 7, 3);
    answers.end = answers.start + 1095.0;
    answers.parts = parts;
    answers.chaptersPerPart = chapters;
    answers.relativeNumbering = relative;
    return answers;
}

TEST(NewStoryBuilder, TheDialogDefaultsBuildThreePartsOf1024Chapters)
{
    NewStoryAnswers answers;
    EXPECT_EQ(answers.title, G("必填"));
    EXPECT_EQ(answers.place, G("必填，最大地域名"));
    // Only the distance between the default dates is checked. Fixed dates of the same length then
    // replace them for the stamps below.
    EXPECT_DOUBLE_EQ(answers.end - answers.start, 1095.0);
    answers.start = Day(2013, 7, 3);
    answers.end = answers.start + 1095.0;

    auto block = EmptyBlock();
    NewStoryBuilder::Build(answers, *block);
    const StoryData& s = *block;
    EXPECT_EQ(U(s.title), "必填");
    ASSERT_EQ(s.spaceCount, 1);
    EXPECT_EQ(U(s.spaces[0].name), "必填，最大地域名");
    EXPECT_EQ(s.span.start.view(), "20130703000000");
    // 1095 days are three times 365, but 29 February 2016 lies between, so the story ends on 2
    // July and not on 3 July.
    EXPECT_EQ(s.span.end.view(), "20160702000000");

    ASSERT_EQ(s.roleCount, 1);
    const StoryRole& lead = s.roles[0];
    EXPECT_EQ(U(lead.name), "必填");
    EXPECT_EQ(lead.sex, kSexMale);
    EXPECT_EQ(lead.lead, 1);
    // This is 18 times 365 days before the start. The five leap days from 1996 to 2012 move the
    // date from 3 July to 8 July 1995.
    EXPECT_EQ(lead.birthday.view(), "19950708000000");
    EXPECT_EQ(lead.ability, 10000);
    EXPECT_EQ(lead.wealth, 100000000);
    EXPECT_EQ(lead.camp, kCampFriend);
    // The lead's life is compared byte for byte with the story's span, both ends at once.
    EXPECT_EQ(std::memcmp(&lead.life, &s.span, sizeof s.span), 0);

    ASSERT_EQ(s.eventCount, 2);
    EXPECT_EQ(U(s.events[0].name), "必填进入剧情");
    EXPECT_EQ(U(s.events[0].place), "必填，最大地域名");
    EXPECT_EQ(s.events[0].span.end.view(), "20130703000000");
    EXPECT_EQ(U(s.events[1].name), "必填退出剧情");
    EXPECT_EQ(s.events[1].span.start.view(), "20160702000000");
    EXPECT_EQ(s.events[1].memberCount, 1);

    ASSERT_EQ(s.partCount, 3);
    EXPECT_EQ(s.relativeNumbering, 1);
    EXPECT_EQ(U(s.parts[1].name), "第2部");
    // Each part gets 1095 / 3 = 365 days and ends one day before the next begins.
    EXPECT_EQ(s.parts[0].span.end.view(), "20140702000000"); // 364 days after the start
    EXPECT_EQ(s.parts[1].span.start.view(), "20140703000000");
    ASSERT_EQ(s.parts[2].chapterCount, 1024);
    // Keys count parts and chapters from zero while names count from one, so index 1023 has 第1023章
    // in its key and 第1024章 as its name.
    EXPECT_EQ(U(s.parts[0].chapters[0].key), "第0部第0章");
    EXPECT_EQ(U(s.parts[2].chapters[1023].key), "第2部第1023章");
    EXPECT_EQ(U(s.parts[2].chapters[1023].name), "第1024章");
    // Each chapter's share is under a day: a single instant, 364/1024 of a day apart.
    const StoryChapter& second = s.parts[0].chapters[1];
    EXPECT_EQ(second.span.start.view(), second.span.end.view());
    EXPECT_EQ(second.span.start.view(), (Day(2013, 7, 3) + 364.0 / 1024).Stamp());
    EXPECT_EQ(second.hasText, 0);
}

TEST(NewStoryBuilder, EmptyNamesGetDefaults)
{
    NewStoryAnswers answers = Answers(1, 1);
    answers.title.clear();
    answers.place.clear();
    answers.lead.clear();
    answers.male = false;
    auto block = EmptyBlock();
    NewStoryBuilder::Build(answers, *block);
    EXPECT_EQ(U(block->title), "作品名");
    EXPECT_EQ(U(block->roles[0].name), "主角名");
    EXPECT_EQ(block->roles[0].sex, kSexFemale);
    EXPECT_EQ(block->spaceCount, 1);
    // An empty place stays empty, unlike title and lead, yet its space is still created and
    // counted. The event name below shows that the lead's default is applied before the events are
    // named.
    EXPECT_TRUE(block->spaces[0].name.empty());
    EXPECT_EQ(U(block->events[0].name), "主角名进入剧情");
}

TEST(NewStoryBuilder, CountsAreLimitedAndNeverNegative)
{
    auto block = EmptyBlock();
    // Requests above the limits are cut to 8 parts and 8192 chapters per part; negative ones
    // become 0. A negative chapter count does not affect the parts, which are still made.
    NewStoryBuilder::Build(Answers(12, 10000), *block);
    EXPECT_EQ(block->partCount, 8);
    EXPECT_EQ(block->parts[7].chapterCount, 8192);
    NewStoryBuilder::Build(Answers(-3, 5), *block);
    EXPECT_EQ(block->partCount, 0);
    NewStoryBuilder::Build(Answers(2, -1), *block);
    EXPECT_EQ(block->partCount, 2);
    EXPECT_EQ(block->parts[1].chapterCount, 0);
}

TEST(NewStoryBuilder, AbsoluteNumberingCountsThroughTheStory)
{
    auto block = EmptyBlock();
    // The number runs on across parts: with two chapters each, part index 2 and chapter index 1
    // give 2 * 2 + 1 = 5, hence key 第5章 and name 第6章. These keys carry no part number.
    NewStoryBuilder::Build(Answers(3, 2, false), *block);
    EXPECT_EQ(block->relativeNumbering, 0);
    std::vector<std::string> names, keys;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            names.push_back(U(block->parts[i].chapters[j].name));
            keys.push_back(U(block->parts[i].chapters[j].key));
        }
    EXPECT_EQ(
        names, (std::vector<std::string> { "第1章", "第2章", "第3章", "第4章", "第5章", "第6章" }));
    EXPECT_EQ(
        keys, (std::vector<std::string> { "第0章", "第1章", "第2章", "第3章", "第4章", "第5章" }));

    NewStoryBuilder::Build(Answers(2, 2, true), *block);
    EXPECT_EQ(U(block->parts[1].chapters[0].key), "第1部第0章");
    EXPECT_EQ(U(block->parts[1].chapters[1].name), "第2章");
}

TEST(NewStoryBuilder, ShortAndReversedStoriesCollapseToInstants)
{
    // Ten parts are asked for but eight are made, and the time is divided by the eight: 10 / 8 =
    // 1.25 days. Dividing by ten would give 1 day.
    NewStoryAnswers answers = Answers(10, 1);
    answers.end = answers.start + 10.0;
    auto block = EmptyBlock();
    NewStoryBuilder::Build(answers, *block);
    ASSERT_EQ(block->partCount, 8);
    for (int i = 0; i < 8; ++i) {
        // 10 days over 8 parts: 1.25 days each, ending 0.25 days after the start.
        const DayTime start = answers.start + i * 1.25;
        EXPECT_EQ(block->parts[i].span.start.view(), start.Stamp());
        EXPECT_EQ(block->parts[i].span.end.view(), (start + 0.25).Stamp());
    }

    answers = Answers(3, 2);
    // With the end 30 days before the start, each of three parts moves back 10 days, so the second
    // starts on 23 June. Its end would fall before its start, so it is set to the start, and its
    // chapters are instants too.
    answers.end = answers.start - 30.0;
    NewStoryBuilder::Build(answers, *block);
    EXPECT_EQ(block->span.start.view(), "20130703000000");
    EXPECT_EQ(block->span.end.view(), "20130603000000");
    EXPECT_EQ(block->parts[1].span.start.view(), "20130623000000"); // moves backwards
    EXPECT_EQ(block->parts[1].span.end.view(), "20130623000000");
    EXPECT_EQ(
        block->parts[1].chapters[1].span.start.view(), block->parts[1].chapters[1].span.end.view());
}

} // namespace
