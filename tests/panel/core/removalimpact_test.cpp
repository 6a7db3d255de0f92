/*
 * Checks the question shown before a place, person, group or event is removed, which must list
 * what else the removal changes. One story is built in which a place, a person, a group and an
 * event refer to one another, and each removal is then described without being carried out, so the
 * expectations do not affect each other.
 */
#include <gtest/gtest.h>

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"

namespace {

TEST(RemovalImpact, NamesWhatEachRemovalTakesWithIt)
{
    auto data = EmptyBlock();
    NewStoryAnswers answers;
    answers.place = G("青城");
    answers.lead = G("林风");
    answers.start = Day(2020, 1, 1);
    answers.end = Day(2020, 12, 31);
    NewStoryBuilder::Build(answers, *data);
    EditorChecks checks(*data);
    GroupFields group;
    group.name = G("天门");
    group.hq = G("青城");
    group.lifeStart = Day(2020, 1, 1);
    group.lifeEnd = Day(2020, 6, 1);
    group.members = { G("林风") };
    ASSERT_EQ(checks.AddGroup(group), PageMessage::None);
    EventFields event;
    event.name = G("大战");
    event.place = G("青城");
    event.start = Day(2020, 2, 1);
    event.end = Day(2020, 2, 2);
    ASSERT_EQ(checks.AddEvent(event), PageMessage::None);
    event.members = { G("林风"), G("天门") };
    ASSERT_EQ(checks.SaveEvent(event.name, event), PageMessage::None);

    // The lead's two system events are listed because they carry the start place too.
    EXPECT_EQ(RemovalImpact::Space(*data, 0),
        "确定删除地点“青城”吗？同时将：清空组织天门的总部；清空事件林风进入剧情、林风退出剧情、"
        "大战的地点。");
    EXPECT_EQ(RemovalImpact::Role(*data, 0),
        "确定删除人物“林风”吗？同时将：退出组织天门；不再参与事件大战；删除系统事件“林风进入剧情”"
        "和“林风退出剧情”。");
    EXPECT_EQ(RemovalImpact::Group(*data, 0),
        "确定删除组织“天门”吗？同时将：解除1名成员的成员关系；不再参与事件大战；删除系统事件"
        "“天门进入剧情”和“天门退出剧情”。");
    // Two participants: one person and one group.
    EXPECT_EQ(RemovalImpact::Event(*data, G("大战")),
        "确定删除事件“大战”吗？同时将：解除2个参与者的参与关系。");
    EXPECT_EQ(RemovalImpact::Event(*data, G("林风进入剧情")), "") << "system events stay";
    // An index with no place behind it gives an empty text, not a question.
    EXPECT_EQ(RemovalImpact::Space(*data, 5), "");
}

} // namespace
