/*
 * Checks that renaming a record carries the new name into the records that refer to it, and that a
 * refused rename changes nothing at all. The fixture builds a small story, then adds a second
 * place, a group and an event through the model, so that the lead, the group and the event refer
 * to one another by name. Both tests call Rename on that block directly and read the result back
 * from its arrays.
 */
#include <gtest/gtest.h>

#include "panel/core/recordrename.h"
#include "story/newstorybuilder.h"
#include "story/storymodel.h"
#include "tests/common/storytestutil.h"

namespace {

class RecordRenameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewStoryAnswers answers;
        answers.place = G("青城");
        answers.lead = G("林风");
        answers.parts = 1;
        answers.chaptersPerPart = 1;
        NewStoryBuilder::Build(answers, *data);
        StoryModel model(*data);
        ASSERT_EQ(model.AddSpace(G("江南"), ""), ModelResult::Ok);
        GroupFields group;
        group.name = G("天门");
        group.hq = G("青城");
        group.members = { G("林风") };
        ASSERT_EQ(model.AddGroup(group), ModelResult::Ok);
        EventFields event;
        event.name = G("大战");
        event.place = G("青城");
        // The event is added without members and gets them through UpdateEvent. Their order
        // matters later: members[0] is the person and members[1] the group.
        ASSERT_EQ(model.AddEvent(event), ModelResult::Ok);
        event.members = { G("林风"), G("天门") };
        ASSERT_EQ(model.UpdateEvent(G("大战"), event), ModelResult::Ok);
    }

    int Event(const char* name) const { return StoryModel(*data).FindEvent(G(name)); }

    // Created with the fixture object, so it already exists when SetUp fills it.
    std::unique_ptr<StoryData> data = EmptyBlock();
};

TEST_F(RecordRenameTest, ReferencesFollowTheNewName)
{
    // The index is taken once and used after each rename: a rename must leave the event in its
    // slot, even when its own name changes.
    const int battle = Event("大战");
    ASSERT_EQ(RecordRename::Rename(*data, RecordRename::Place, 0, G("白城")), RenameResult::Ok);
    EXPECT_EQ(U(data->spaces[0].name), "白城");
    EXPECT_EQ(U(data->groups[0].hq), "白城");
    EXPECT_EQ(U(data->events[battle].place), "白城");

    ASSERT_EQ(RecordRename::Rename(*data, RecordRename::Person, 0, G("林枫")), RenameResult::Ok);
    EXPECT_EQ(U(data->roles[0].name), "林枫");
    EXPECT_EQ(U(data->groups[0].members[0]), "林枫");
    EXPECT_EQ(U(data->events[battle].members[0]), "林枫");
    // System event names contain the person's name, so they change with it: 林风进入剧情 becomes 林枫进入剧情,
    // and a search for the old name finds nothing (a negative index).
    EXPECT_GE(Event("林枫进入剧情"), 0);
    EXPECT_GE(Event("林枫退出剧情"), 0);
    EXPECT_LT(Event("林风进入剧情"), 0);
    EXPECT_EQ(U(data->events[Event("林枫进入剧情")].members[0]), "林枫");

    ASSERT_EQ(
        RecordRename::Rename(*data, RecordRename::Organisation, 0, G("地门")), RenameResult::Ok);
    EXPECT_EQ(U(data->events[battle].members[1]), "地门");
    EXPECT_GE(Event("地门进入剧情"), 0);

    ASSERT_EQ(
        RecordRename::Rename(*data, RecordRename::Event, battle, G("决战")), RenameResult::Ok);
    EXPECT_EQ(U(data->events[battle].name), "决战");
}

TEST_F(RecordRenameTest, RefusesNamesThatClash)
{
    // People and groups share one set of names, so each is refused the other's. Giving a place its
    // own name again is Unchanged, not NameExists.
    const struct {
        RecordRename::Kind kind;
        int index;
        const char* name;
        RenameResult result;
    } cases[] = {
        { RecordRename::Place, 0, "", RenameResult::EmptyName },
        { RecordRename::Place, 5, "新", RenameResult::NotSelected },
        { RecordRename::Place, 0, "江南", RenameResult::NameExists },
        { RecordRename::Place, 0, "青城", RenameResult::Unchanged },
        { RecordRename::Person, 0, "天门", RenameResult::NameIsGroup },
        { RecordRename::Organisation, 0, "林风", RenameResult::NameIsRole },
        { RecordRename::Event, 0, "新事件", RenameResult::SystemEvent },
        { RecordRename::Event, 4, "林风进入剧情", RenameResult::NameExists },
    };
    // One byte-by-byte comparison after the loop covers all the cases, including fields no
    // expectation names.
    const std::string before(reinterpret_cast<const char*>(data.get()), sizeof(StoryData));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(RecordRename::Rename(*data, test.kind, test.index, G(test.name)), test.result);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), sizeof(StoryData)), before);
}

} // namespace
