/*
 * Checks the text that ChapterOverview::Build writes for one chapter: its events, then profiles of
 * the people and groups named in them. The fixture builds a small story in memory with one chapter
 * and with people whose lives surround, follow or precede it. Its tests add their own events and
 * compare the result as UTF-8, since the stored text is GBK.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "story/chapteroverview.h"
#include "story/newstorybuilder.h"
#include "story/storymodel.h"
#include "tests/common/storytestutil.h"

namespace {

TEST(ChapterOverview, FirstChapterOfANewStory)
{
    NewStoryAnswers answers;
    answers.start = Day(2013, 7, 3);
    answers.end = answers.start + 1095.0;
    auto block = EmptyBlock();
    NewStoryBuilder::Build(answers, *block);
    std::string text;
    ASSERT_EQ(ChapterOverview::Build(*block, G("第0部第0章"), text), 0);
    EXPECT_EQ(GbkCodec::toUtf8(text),
        "事件\"必填进入剧情\"发生，地点是\"必填，最大地域名\"，涉及的人物和组织：必填。\r\n"
        "人物概况：\r\n"
        "必填，男，18岁，能力值0，财富值0万元，生存期已过0%。人物描述：。\r\n");
    // An unknown key gives -1 and also empties the text that the call before left in the buffer.
    EXPECT_EQ(ChapterOverview::Build(*block, G("第9部第0章"), text), -1);
    EXPECT_TRUE(text.empty());
}

class ChapterOverviewCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.span.Format(Day(2000, 1, 1), Day(2000, 4, 10)); // 100 days
        data.partCount = 1;
        data.parts[0].chapterCount = 1;
        data.parts[0].chapters[0].key.assign("k");
        // The chapter starts 25 days into the 100, so values that grow with the story show a
        // quarter of their full amount: ability 10000 reads 2500 and wealth 400 reads 100.
        data.parts[0].chapters[0].span.Format(Day(2000, 1, 26), Day(2000, 1, 27));
        model.AddSpace(G("京城"), "");
        AddPerson("张三", Day(2000, 1, 1), Day(2000, 4, 10), 10000, 400);
        AddPerson("李四", Day(2000, 2, 1), Day(2000, 3, 1), 0, 0); // life starts after
        AddPerson("王五", Day(1999, 1, 1), Day(1999, 12, 1), 0, 0); // life ended before
        GroupFields group;
        group.name = G("天门");
        group.hq = G("京城");
        group.lifeStart = Day(1999, 1, 26);
        group.lifeEnd = Day(2001, 1, 26);
        group.desc = G("门派");
        ASSERT_EQ(model.AddGroup(group), ModelResult::Ok);
        // Only custom events from here on.
        data.eventCount = 0;
    }

    void AddPerson(
        const char* name, DayTime lifeStart, DayTime lifeEnd, int64_t ability, int64_t wealth)
    {
        RoleFields person;
        person.name = G(name);
        person.sex = kSexMale;
        person.birthday = Day(1980, 1, 26);
        person.ability = ability;
        person.wealth = wealth;
        person.lifeStart = lifeStart;
        person.lifeEnd = lifeEnd;
        ASSERT_EQ(model.AddRole(person), ModelResult::Ok);
    }

    void AddEvent(const char* name, DayTime start, DayTime end, std::vector<const char*> members)
    {
        StoryEvent& event = data.events[data.eventCount++];
        // The slot may still hold an event from before eventCount was set back to 0. Clearing it
        // also makes memberCount start at 0, which the loop below uses as its index.
        event = StoryEvent {};
        event.kind = kEventCustom;
        event.name.assign(G(name));
        event.place.assign(G("京城"));
        event.span.Format(start, end);
        for (const char* member : members)
            event.members[event.memberCount++].assign(G(member));
    }

    std::string Overview()
    {
        std::string text;
        EXPECT_EQ(ChapterOverview::Build(data, "k", text), 0);
        return GbkCodec::toUtf8(text);
    }

    // The order of these three members matters: data refers into the block and model works on
    // data, so each must come after the one it needs.
    std::unique_ptr<StoryData> block = EmptyBlock();
    StoryData& data = *block;
    StoryModel model { data };
};

TEST_F(ChapterOverviewCases, EventsAreClassifiedByTheirDays)
{
    // The chapter ends at 00:00 on the 27th, yet an event that evening still counts as within it:
    // days are compared, not times.
    AddEvent("同日", DateTimeAt(2000, 1, 27, 18), DateTimeAt(2000, 1, 27, 20), {});
    AddEvent("收尾", Day(2000, 1, 20), Day(2000, 1, 26), {});
    AddEvent("开局", Day(2000, 1, 27), Day(2000, 2, 10), {});
    // From 21 January to 10 February is 20 days, and the chapter starts 5 days in, which gives the
    // 25% below.
    AddEvent("长征", Day(2000, 1, 21), Day(2000, 2, 10), {});
    AddEvent("无关", Day(2000, 3, 1), Day(2000, 3, 2), {});
    EXPECT_EQ(Overview(),
        "事件\"同日\"发生，地点是\"京城\"，涉及的人物和组织：\r\n"
        "事件\"收尾\"结束，地点是\"京城\"，涉及的人物和组织：\r\n"
        "事件\"开局\"开始，地点是\"京城\"，涉及的人物和组织：\r\n"
        "事件\"长征\"进行中，该事件已经进行25%，地点是\"京城\"，涉及的人物和组织：\r\n");
}

TEST_F(ChapterOverviewCases, ProfilesEachNameOnceInByteOrder)
{
    AddEvent("大战", Day(2000, 1, 26), Day(2000, 1, 27), { "张三", "天门", "无名" });
    // 张三 is in both events but gets one profile. The profiles follow the GBK bytes of the names (李
    // C0, 王 CD, 张 D5), not the order of mention. 王五's life lasted 334 days and the chapter starts
    // 390 days after its beginning, so 390 / 334 is cut down to 116%; 天门 has passed 365 of 731
    // days, cut down to 49%.
    AddEvent("议和", Day(2000, 1, 26), Day(2000, 1, 26), { "王五", "李四", "张三" });
    EXPECT_EQ(Overview(),
        "事件\"大战\"发生，地点是\"京城\"，涉及的人物和组织：张三，天门，无名。\r\n"
        "事件\"议和\"发生，地点是\"京城\"，涉及的人物和组织：王五，李四，张三。\r\n"
        "人物概况：\r\n"
        "李四，男，20岁，能力值0，财富值0万元，生存期已过0%。人物描述：。\r\n"
        "王五，男，20岁，能力值0，财富值0万元，生存期已过116%。人物描述：。\r\n"
        "张三，男，20岁，能力值2500，财富值100万元，生存期已过25%。人物描述：。\r\n"
        "组织概况：\r\n"
        "天门，地点是京城，生存期已过49%。组织描述：门派。\r\n");
}

TEST_F(ChapterOverviewCases, AShortStoryShowsTheStoredFullValues)
{
    // Six hours are less than a day, and the values then appear unscaled. The ability also exceeds
    // 32 bits and must come out whole.
    data.span.Format(DateTimeAt(2000, 1, 26, 0), DateTimeAt(2000, 1, 26, 6));
    data.roles[0].ability = 8000000000LL;
    AddEvent("大战", Day(2000, 1, 26), Day(2000, 1, 27), { "张三" });
    const std::string text = Overview();
    EXPECT_NE(text.find("能力值8000000000，财富值400万元"), std::string::npos) << text;
}

// A field keeps only its bytes up to the NUL: leftovers after a shorter stamp never decide a day.
TEST_F(ChapterOverviewCases, DatesIgnoreBytesLeftAfterAStampsEnd)
{
    AddEvent("残留", Day(2000, 1, 26), Day(2000, 1, 26), {});
    data.events[0].span.start.clear(); // an empty stamp
    StampText& chapterStart = data.parts[0].chapters[0].span.start;
    chapterStart.clear();
    std::memcpy(chapterStart.bytes + 1, "1999", 4); // an empty stamp with leftovers
    EXPECT_EQ(Overview(), "事件\"残留\"发生，地点是\"京城\"，涉及的人物和组织：\r\n");
}

TEST_F(ChapterOverviewCases, NoOrganisationHeaderForNamesThatMatchNothing)
{
    AddEvent("大战", Day(2000, 1, 26), Day(2000, 1, 27), { "张三", "无名" });
    const std::string text = Overview();
    EXPECT_NE(text.find("人物概况"), std::string::npos);
    EXPECT_EQ(text.find("组织概况"), std::string::npos);
}

} // namespace
