/*
 * Checks how a period picks custom events out of a story and derives from them the rows of people
 * and organisations taking part. The fixture builds a story covering the year 2000 through
 * StoryModel, then the tests write events straight into the shared StoryData block and call
 * RebuildSelection. The results are index arrays into that block with separate counts, which the
 * helpers copy into vectors for comparison. The period has to be set before a rebuild, since the
 * selection is only brought up to date by that call.
 */
#include <gtest/gtest.h>

#include "panel/core/compositeselection.h"
#include "story/storymodel.h"
#include "tests/common/storytestutil.h"

namespace {

class CompositeSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The story's span and the place come first: people live within the span, and the group
        // names the place as its headquarters.
        data.span.Format(Day(2000, 1, 1), Day(2000, 12, 31));
        model.AddSpace(G("京城"), "");
        for (const char* name : { "张三", "李四", "王五" }) {
            RoleFields person;
            person.name = G(name);
            person.lifeStart = Day(2000, 1, 1);
            person.lifeEnd = Day(2000, 12, 31);
            ASSERT_EQ(model.AddRole(person), ModelResult::Ok);
        }
        GroupFields group;
        group.name = G("天门");
        group.hq = G("京城");
        ASSERT_EQ(model.AddGroup(group), ModelResult::Ok);
        selection->periodSpan.Format(Day(2000, 3, 1), Day(2000, 3, 31));
    }

    // Writes directly into the next free slot, bypassing the model's checks, so that a test can
    // use unknown member names or invalid times. Neither the event capacity nor the member
    // capacity is checked. Returns the new event's index, the value the selection is expected to
    // hold.
    int AddEvent(const char* name, DayTime start, DayTime end, std::vector<const char*> members)
    {
        StoryEvent& event = data.events[data.eventCount];
        event = StoryEvent {};
        event.kind = kEventCustom;
        event.name.assign(G(name));
        event.span.Format(start, end);
        for (const char* member : members)
            event.members[event.memberCount++].assign(G(member));
        return data.eventCount++;
    }

    std::vector<int> Events() const
    {
        return std::vector<int>(
            selection->eventIndex, selection->eventIndex + selection->eventCount);
    }
    // The row is a position in the selection, not the person's index in the story; roleIndex maps
    // one to the other.
    std::vector<int> RoleRow(int row) const
    {
        const EventList& list = selection->roleEvents[row];
        return std::vector<int>(list.index, list.index + list.count);
    }

    // Declaration order matters here: the block must exist before the reference to it, and both
    // before the model built on them.
    std::unique_ptr<StoryData> block = EmptyBlock();
    StoryData& data = *block;
    StoryModel model { data };
    std::unique_ptr<CompositeSelection> selection = std::make_unique<CompositeSelection>();
};

TEST_F(CompositeSelectionTest, SelectsCustomEventsThatOverlapThePeriodInclusively)
{
    // Ends on March 1, the period's first day, and is selected. The next event ends on February
    // 29, one day earlier in this leap year, and is not.
    const int touching = AddEvent("边界", Day(2000, 2, 1), Day(2000, 3, 1), {});
    AddEvent("前一天", Day(2000, 2, 1), Day(2000, 2, 29), {});
    const int around = AddEvent("跨越", Day(2000, 1, 1), Day(2000, 6, 1), {});
    AddEvent("无效", DayTime::MakeInvalid(), DayTime::MakeInvalid(), {});
    data.events[0].span.Format(Day(2000, 3, 5), Day(2000, 3, 5)); // a system event in the period
    selection->RebuildSelection(data);
    EXPECT_EQ(Events(), (std::vector<int> { touching, around }));
}

TEST_F(CompositeSelectionTest, PeopleAndOrganisationsGetOneRowInOrderOfFirstAppearance)
{
    const int a = AddEvent("甲", Day(2000, 3, 2), Day(2000, 3, 3), { "李四", "天门", "无名" });
    const int b = AddEvent("乙", Day(2000, 3, 4), Day(2000, 3, 5), { "张三", "李四" });
    const int c = AddEvent("丙", Day(2000, 3, 6), Day(2000, 3, 7), { "李四", "天门" });
    selection->RebuildSelection(data);
    // "李四" is met first and takes row 0 although "张三" was added to the story earlier. "无名" is
    // neither a person nor an organisation and gets no row.
    ASSERT_EQ(selection->roleCount, 2);
    EXPECT_EQ(selection->roleIndex[0], model.FindRole(G("李四")));
    EXPECT_EQ(selection->roleIndex[1], model.FindRole(G("张三")));
    EXPECT_EQ(RoleRow(0), (std::vector<int> { a, b, c }));
    EXPECT_EQ(RoleRow(1), (std::vector<int> { b }));
    ASSERT_EQ(selection->groupCount, 1);
    EXPECT_EQ(selection->groupIndex[0], 0);
    // "天门" takes part in the first and third events only, so its second entry is the third event.
    EXPECT_EQ(selection->groupEvents[0].count, 2);
    EXPECT_EQ(selection->groupEvents[0].index[1], c);

    // A rebuild starts from scratch.
    selection->periodSpan.Format(Day(2000, 7, 1), Day(2000, 7, 2));
    selection->RebuildSelection(data);
    EXPECT_EQ(selection->eventCount, 0);
    EXPECT_EQ(selection->roleCount, 0);
    EXPECT_EQ(selection->groupCount, 0);
}

TEST_F(CompositeSelectionTest, AChosenPeriodIsClampedToTheStory)
{
    selection->SetPeriodClamped(data, Day(1999, 1, 1), Day(2001, 1, 1));
    EXPECT_EQ(selection->periodSpan.start.view(), "20000101000000");
    EXPECT_EQ(selection->periodSpan.end.view(), "20001231000000");
    // Nothing else is checked: a start after the end stays.
    selection->SetPeriodClamped(data, Day(2000, 6, 1), Day(2000, 5, 1));
    // Both dates lie within the story's year, so clamping leaves each as it was.
    EXPECT_EQ(selection->periodSpan.start.view(), "20000601000000");
    EXPECT_EQ(selection->periodSpan.end.view(), "20000501000000");
}

} // namespace
