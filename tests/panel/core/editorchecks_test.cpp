/*
 * Pins down which message the editing pages show for each refused change, and the checks that
 * refuse it. EditorChecks works on a StoryData block the fixture owns, so a test can prepare a
 * state through the checks themselves or by setting a count in the block. A call returns a
 * PageMessage, where None means there is nothing to say, and Changed() then tells whether the last
 * call altered the story. Names go in as GBK through G(), while the messages are compared as plain
 * literals.
 */
#include <gtest/gtest.h>

#include "panel/core/editorchecks.h"
#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"

namespace {

// Compares by wording instead of enum value, so a changed text fails as well as a wrong case.
std::string Message(PageMessage message)
{
    return PageMessages::Text(message);
}

class EditorChecksTest : public ::testing::Test {
protected:
    RoleFields Person(const char* name)
    {
        RoleFields fields;
        fields.name = G(name);
        fields.lifeStart = Day(2000, 1, 1);
        fields.lifeEnd = Day(2001, 1, 1);
        return fields;
    }
    GroupFields Group(const char* name, const char* hq)
    {
        GroupFields fields;
        fields.name = G(name);
        fields.hq = G(hq);
        return fields;
    }
    // Times and members are left at their defaults; the event checks here concern names, places
    // and member counts.
    EventFields Event(const char* name, const char* place)
    {
        EventFields fields;
        fields.name = G(name);
        fields.place = G(place);
        return fields;
    }

    std::unique_ptr<StoryData> block = EmptyBlock();
    // Holds on to the block itself, so direct edits of the block's counts are seen by the next
    // call.
    EditorChecks checks { *block };
};

TEST_F(EditorChecksTest, PlacePageMessages)
{
    EXPECT_EQ(Message(checks.AddSpace("", "")), "请输入地点名称");
    EXPECT_EQ(checks.AddSpace(G("京城"), ""), PageMessage::None);
    EXPECT_TRUE(checks.Changed());
    EXPECT_EQ(checks.AddSpace(G("京城"), ""), PageMessage::None); // silent refusal
    EXPECT_FALSE(checks.Changed());
    // An index of -1 means nothing is selected.
    EXPECT_EQ(Message(checks.SaveSpace(-1, G("京城"), "")), "没有选中地点，无法保存");
    // Saving does not rename: the name in the fields has to equal that of the selected entry, here
    // "京城" at index 0.
    EXPECT_EQ(Message(checks.SaveSpace(0, G("长安"), "")), "当前地点与选中地点名不同，无法保存");
    EXPECT_EQ(Message(checks.DeleteSpace(-1)), "没有选中地点，无法删除");
    // Only the count is raised, without filling the entries, so this comes last in the test. The
    // same holds for the other limits below.
    block->spaceCount = kMaxSpaces;
    EXPECT_EQ(Message(checks.AddSpace(G("长安"), "")), "地点数量超过上限");
}

TEST_F(EditorChecksTest, PeoplePageMessages)
{
    EXPECT_EQ(Message(checks.AddRole(Person(""))), "人物名为空");
    ASSERT_EQ(checks.AddRole(Person("张三")), PageMessage::None);
    EXPECT_EQ(Message(checks.AddRole(Person("张三"))), "此人物名已经存在");
    checks.AddSpace(G("京城"), "");
    // The group can be added only because its place exists by now.
    ASSERT_EQ(checks.AddGroup(Group("天门", "京城")), PageMessage::None);
    EXPECT_EQ(Message(checks.AddRole(Person("天门"))), "此人物名已经作为组织名存在");
    EXPECT_EQ(Message(checks.SaveRole(-1, Person("张三"))), "没有选中人物，无法保存");
    EXPECT_EQ(Message(checks.SaveRole(0, Person("李四"))), "当前名字与选中人物名不同，无法保存");
    // Only one person exists, so index 5 is out of range and is treated like no selection.
    EXPECT_EQ(Message(checks.DeleteRole(5)), "没有选中人物，无法删除");
    block->roleCount = kMaxRoles;
    EXPECT_EQ(Message(checks.AddRole(Person("李四"))), "人物数量超过上限");
}

TEST_F(EditorChecksTest, OrganisationPageMessages)
{
    checks.AddSpace(G("京城"), "");
    checks.AddRole(Person("张三"));
    EXPECT_EQ(Message(checks.AddGroup(Group("", "京城"))), "组织名为空");
    // People and organisations share one set of names, and the clash is reported from either side.
    EXPECT_EQ(Message(checks.AddGroup(Group("张三", "京城"))), "此组织名已经作为人物名存在");
    EXPECT_EQ(Message(checks.AddGroup(Group("天门", ""))), "此地点名不存在");
    ASSERT_EQ(checks.AddGroup(Group("天门", "京城")), PageMessage::None);
    EXPECT_EQ(Message(checks.AddGroup(Group("天门", "京城"))), "此组织名已经存在");
    EXPECT_EQ(Message(checks.SaveGroup(-1, Group("天门", "京城"))), "没有选中组织，无法保存");
    EXPECT_EQ(
        Message(checks.SaveGroup(0, Group("地府", "京城"))), "当前名字与选中组织名不同，无法保存");
    GroupFields crowded = Group("天门", "京城");
    // One over the limit of 32. Repeating a known name keeps the unknown-member check out of play.
    crowded.members.assign(33, G("张三"));
    EXPECT_EQ(Message(checks.SaveGroup(0, crowded)), "组织成员已达上限（32个），无法增加");
    crowded.members = { G("无名") };
    EXPECT_EQ(Message(checks.SaveGroup(0, crowded)), "成员中有不存在的人物");
    EXPECT_EQ(Message(checks.DeleteGroup(-1)), "没有选中组织，无法删除");
    block->groupCount = kMaxGroups;
    EXPECT_EQ(Message(checks.AddGroup(Group("地府", "京城"))), "组织数量超过上限");
}

TEST_F(EditorChecksTest, EventPageMessages)
{
    checks.AddSpace(G("京城"), "");
    checks.AddRole(Person("张三"));
    EXPECT_EQ(Message(checks.AddEvent(Event("", "京城"))), "事件名为空");
    // Adding "张三" already created this event, so a user's event cannot take its name.
    EXPECT_EQ(Message(checks.AddEvent(Event("张三进入剧情", "京城"))), "此事件名已经存在");
    EXPECT_EQ(Message(checks.AddEvent(Event("大战", ""))), "此地点名不存在");
    ASSERT_EQ(checks.AddEvent(Event("大战", "京城")), PageMessage::None);
    // Events are selected by name instead of index, and an empty name means no selection.
    EXPECT_EQ(Message(checks.SaveEvent("", Event("大战", "京城"))), "没有选中事件，无法保存");
    EXPECT_EQ(Message(checks.SaveEvent(G("大战"), Event("议和", "京城"))),
        "当前名字与选中事件名不同，无法保存");
    // The selected name and the field agree, but no such event exists. That yields no message, and
    // only Changed() shows that nothing was saved.
    EXPECT_EQ(checks.SaveEvent(G("议和"), Event("议和", "京城")), PageMessage::None);
    EXPECT_FALSE(checks.Changed());
    EXPECT_EQ(Message(checks.DeleteEvent("")), "没有选中事件，无法删除");
    EXPECT_EQ(Message(checks.DeleteEvent(G("张三进入剧情"))), "无法删除系统事件");
    EventFields crowd = Event("大战", "京城");
    crowd.members.assign(33, G("张三"));
    EXPECT_EQ(Message(checks.SaveEvent(G("大战"), crowd)), "事件参与者已达上限（32个），无法增加");
    block->eventCount = kMaxEvents;
    EXPECT_EQ(Message(checks.AddEvent(Event("议和", "京城"))), "事件数量超过上限");
}

TEST_F(EditorChecksTest, TimePageMessages)
{
    NewStoryAnswers answers;
    answers.start = Day(2000, 1, 1);
    answers.end = Day(2001, 1, 1);
    // Fills the same block the checks refer to, giving it the parts and chapters whose times are
    // set below.
    NewStoryBuilder::Build(answers, *block);
    EXPECT_EQ(
        Message(checks.SaveTimes(-1, -1, Day(2000, 1, 1), Day(2000, 2, 1))), "没有选中部或者章节");
    // The end, in 1999, lies before the start in 2000.
    EXPECT_EQ(
        Message(checks.SaveTimes(0, -1, Day(2000, 1, 1), Day(1999, 2, 1))), "结束时间小于开始时间");
    EXPECT_EQ(checks.SaveTimes(0, 2, Day(2000, 1, 1), Day(2000, 2, 1)), PageMessage::None);
    EXPECT_TRUE(checks.Changed());
}

TEST(EditorChecks, NumberFieldsReadLikeAtollOverTheFullRange)
{
    EXPECT_EQ(EditorChecks::ParseNumberText("12abc"), 12);
    EXPECT_EQ(EditorChecks::ParseNumberText("abc"), 0);
    EXPECT_EQ(EditorChecks::ParseNumberText(" -5"), -5);
    // Too large for 32 bits, so this fails if the value passes through an int.
    EXPECT_EQ(EditorChecks::ParseNumberText("8000000000"), 8000000000LL);
    EXPECT_EQ(EditorChecks::ParseNumberText("-9223372036854775808"), INT64_MIN);
    // Twenty digits exceed the 64-bit range, and the result stops at the maximum instead of
    // wrapping.
    EXPECT_EQ(EditorChecks::ParseNumberText("99999999999999999999"), INT64_MAX);
}

} // namespace
