/*
 * Exercises the rules that keep a story's places, people, organisations and events consistent
 * while they are added, saved and removed. StoryModel works directly on a StoryData block, so the
 * tests call the model and then read the block's arrays, or write into the block first to set up a
 * state the model itself would refuse. Records refer to one another by name, which is why removing
 * one has to clean up the others and why saving under a new name is refused. Adding a person or an
 * organisation also creates a pair of system events that follow its lifetime.
 */
#include <gtest/gtest.h>

#include "story/storymodel.h"
#include "tests/common/storytestutil.h"

namespace {

class StoryModelTest : public ::testing::Test {
protected:
    // The lifetime from 2000-01-01 to 2050-12-31 reappears in the expected stamps of the enter and
    // exit events, so changing it here changes those tests too.
    RoleFields Person(const char* name)
    {
        RoleFields fields;
        fields.name = G(name);
        fields.sex = kSexMale;
        fields.lifeStart = Day(2000, 1, 1);
        fields.lifeEnd = Day(2050, 12, 31);
        return fields;
    }
    // The hq must name a stored place when the group is added or saved, so tests add the place
    // first.
    GroupFields Group(const char* name, const char* hq, std::vector<std::string> members = {})
    {
        GroupFields fields;
        fields.name = G(name);
        fields.hq = G(hq);
        fields.lifeStart = Day(2001, 1, 1);
        fields.lifeEnd = Day(2002, 1, 1);
        fields.members = std::move(members);
        return fields;
    }
    // The dates in 2010 differ from the lifetimes used for people and groups, so an event that was
    // retimed by mistake is easy to see.
    EventFields Event(const char* name, const char* place, std::vector<std::string> members = {})
    {
        EventFields fields;
        fields.name = G(name);
        fields.place = G(place);
        fields.start = Day(2010, 1, 1);
        fields.end = Day(2010, 1, 2);
        fields.members = std::move(members);
        return fields;
    }
    // Adds an event and then stores its participants, as the event page does.
    void AddEventWith(const char* name, const char* place, std::vector<std::string> members)
    {
        // AddEvent ignores the participants it is given, so storing them takes a second call that
        // finds the event by name.
        ASSERT_EQ(model.AddEvent(Event(name, place)), ModelResult::Ok);
        ASSERT_EQ(model.UpdateEvent(G(name), Event(name, place, members)), ModelResult::Ok);
    }
    // Looks an event up by name because system events share the array and shift the positions. The
    // result is -1 when there is no such event.
    int EventIndex(const char* name) { return model.FindEvent(G(name)); }

    // The order of these three members matters: data refers into block and model works on data,
    // and members are initialised in the order they are declared.
    std::unique_ptr<StoryData> block = EmptyBlock();
    StoryData& data = *block;
    StoryModel model { data };
};

TEST_F(StoryModelTest, PlaceChecksComeInOrder)
{
    EXPECT_EQ(model.AddSpace("", "d"), ModelResult::EmptyName);
    EXPECT_EQ(model.AddSpace(G("京城"), G("都城")), ModelResult::Ok);
    // A refused repeat must leave the first record alone, so the description checked next is still
    // the first one.
    EXPECT_EQ(model.AddSpace(G("京城"), "other"), ModelResult::NameExists);
    EXPECT_EQ(U(data.spaces[0].desc), "都城");
    EXPECT_EQ(model.UpdateSpace(0, "", "x"), ModelResult::EmptyName);
    // An index outside the list is reported as no selection, even when the name belongs to a
    // stored place.
    EXPECT_EQ(model.UpdateSpace(-1, G("京城"), "x"), ModelResult::NotSelected);
    // A save keeps the name, since other records refer to the place by it.
    EXPECT_EQ(model.UpdateSpace(0, G("长安"), "x"), ModelResult::NameChanged);
    // A long description is cut and not refused: of 70 bytes the first 62 are kept. Names follow a
    // stricter rule.
    EXPECT_EQ(model.UpdateSpace(0, G("京城"), std::string(70, 'd')), ModelResult::Ok);
    EXPECT_EQ(data.spaces[0].desc.view(), std::string(62, 'd'));
    EXPECT_EQ(data.spaceCount, 1);
}

TEST_F(StoryModelTest, PlacesFillUpTo1024)
{
    for (int i = 0; i < kMaxSpaces; ++i)
        ASSERT_EQ(model.AddSpace("p" + std::to_string(i), ""), ModelResult::Ok);
    // The name is new and not empty, so the lack of a free slot is the one reason left to refuse
    // it.
    EXPECT_EQ(model.AddSpace("one more", ""), ModelResult::Full);
    EXPECT_EQ(data.spaceCount, kMaxSpaces);
}

TEST_F(StoryModelTest, RemovingAPlaceClearsEveryReferenceAndShiftsTheRest)
{
    for (const char* place : { "京城", "江南", "塞北" })
        model.AddSpace(G(place), "");
    ASSERT_EQ(model.AddGroup(Group("天门", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.AddGroup(Group("地府", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.AddEvent(Event("大战", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.AddEvent(Event("议和", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.AddEvent(Event("远行", "江南")), ModelResult::Ok);

    // With three places the last index is 2, so 3 is the first one outside.
    EXPECT_EQ(model.RemoveSpace(3), ModelResult::NotSelected);
    // Index 0 is the place that two groups and two events use. Two of each show that clearing goes
    // on after the first match.
    ASSERT_EQ(model.RemoveSpace(0), ModelResult::Ok);
    EXPECT_EQ(data.spaceCount, 2);
    EXPECT_EQ(U(data.spaces[0].name), "江南");
    EXPECT_EQ(U(data.spaces[1].name), "塞北");
    // The slot that becomes free at the end of the array must be blank, not a leftover copy of the
    // last place.
    EXPECT_TRUE(data.spaces[2].name.empty());
    EXPECT_TRUE(data.groups[0].hq.empty());
    EXPECT_TRUE(data.groups[1].hq.empty());
    EXPECT_TRUE(data.events[EventIndex("大战")].place.empty());
    EXPECT_TRUE(data.events[EventIndex("议和")].place.empty());
    EXPECT_EQ(U(data.events[EventIndex("远行")].place), "江南");
}

TEST_F(StoryModelTest, AddingAPersonAddsTwoSystemEvents)
{
    EXPECT_EQ(model.AddRole(Person("")), ModelResult::EmptyName);
    ASSERT_EQ(model.AddRole(Person("张三")), ModelResult::Ok);
    EXPECT_EQ(model.AddRole(Person("张三")), ModelResult::NameExists);
    ASSERT_EQ(data.roleCount, 1);
    EXPECT_EQ(data.roles[0].lead, 0);
    ASSERT_EQ(data.eventCount, 2);
    // The enter event starts and ends at the start of the lifetime, and the exit event takes the
    // end of it in the same way. Both name their owner as the one participant.
    const StoryEvent& enter = data.events[0];
    EXPECT_EQ(enter.kind, kEventSystem);
    EXPECT_EQ(U(enter.name), "张三进入剧情");
    EXPECT_EQ(enter.span.start.view(), "20000101000000");
    EXPECT_EQ(enter.span.end.view(), "20000101000000");
    EXPECT_TRUE(enter.place.empty());
    ASSERT_EQ(enter.memberCount, 1);
    EXPECT_EQ(U(enter.members[0]), "张三");
    EXPECT_EQ(U(data.events[1].name), "张三退出剧情");
    EXPECT_EQ(data.events[1].span.start.view(), "20501231000000");
}

TEST_F(StoryModelTest, PersonAndOrganisationNamesExcludeEachOther)
{
    model.AddSpace(G("京城"), "");
    ASSERT_EQ(model.AddRole(Person("天门")), ModelResult::Ok);
    // Event participants can be people or organisations and are stored as bare names, so a name
    // used by both could not be told apart. The check therefore works in both directions.
    EXPECT_EQ(model.AddGroup(Group("天门", "京城")), ModelResult::NameIsRole);
    ASSERT_EQ(model.AddGroup(Group("地府", "京城")), ModelResult::Ok);
    EXPECT_EQ(model.AddRole(Person("地府")), ModelResult::NameIsGroup);
    EXPECT_EQ(model.AddGroup(Group("地府", "京城")), ModelResult::NameExists);
    // An empty hq counts as an unknown place: an organisation cannot be added without one,
    // although removing the place later leaves it empty.
    EXPECT_EQ(model.AddGroup(Group("海盟", "")), ModelResult::NoSuchPlace);
    EXPECT_EQ(model.AddGroup(Group("海盟", "长安")), ModelResult::NoSuchPlace);
}

TEST_F(StoryModelTest, APersonAddedWith1023EventsGetsOnlyTheEnterEvent)
{
    // Raising the count fills the array with blank events and leaves one free slot. The enter
    // event takes it, and the exit event is left out without failing the call.
    data.eventCount = kMaxEvents - 1;
    ASSERT_EQ(model.AddRole(Person("张三")), ModelResult::Ok);
    EXPECT_EQ(data.eventCount, kMaxEvents);
    EXPECT_EQ(U(data.events[kMaxEvents - 1].name), "张三进入剧情");
    // With no event slot left the person is still added, just without system events.
    ASSERT_EQ(model.AddRole(Person("李四")), ModelResult::Ok);
    EXPECT_EQ(data.roleCount, 2);
}

TEST_F(StoryModelTest, SavingAPersonKeepsNameAndLeadAndMovesItsSystemEvents)
{
    ASSERT_EQ(model.AddRole(Person("张三")), ModelResult::Ok);
    // The lead mark is set in the block directly, so the save below has to keep a value that it
    // was not asked to change.
    data.roles[0].lead = 1;
    RoleFields changed = Person("张三");
    changed.lifeStart = Day(2005, 5, 5);
    changed.lifeEnd = Day(2006, 6, 6);
    // The value does not fit in 32 bits, so a narrower type anywhere on the way would change it.
    changed.ability = 5000000000LL;
    EXPECT_EQ(model.UpdateRole(0, Person("李四")), ModelResult::NameChanged);
    // With one person stored, index 1 is the first outside the list.
    EXPECT_EQ(model.UpdateRole(1, changed), ModelResult::NotSelected);
    ASSERT_EQ(model.UpdateRole(0, changed), ModelResult::Ok);
    EXPECT_EQ(data.roles[0].lead, 1);
    EXPECT_EQ(data.roles[0].ability, 5000000000LL);
    EXPECT_EQ(data.events[0].span.start.view(), "20050505000000");
    EXPECT_EQ(data.events[0].span.end.view(), "20050505000000");
    EXPECT_EQ(data.events[1].span.start.view(), "20060606000000");
}

// A custom event added before its namesake person exists shares a name with the person's
// system event; saving and removing the person must touch only the system events.
TEST_F(StoryModelTest, ACustomEventNamedLikeASystemEventIsNeverRetimedOrRemoved)
{
    model.AddSpace(G("京城"), "");
    // The custom event has to come first: once the person exists, AddEvent refuses this name as
    // already taken.
    ASSERT_EQ(model.AddEvent(Event("张三进入剧情", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.AddRole(Person("张三")), ModelResult::Ok);
    ASSERT_EQ(data.eventCount, 3);
    RoleFields changed = Person("张三");
    changed.lifeStart = Day(2005, 5, 5);
    ASSERT_EQ(model.UpdateRole(0, changed), ModelResult::Ok);
    // Index 0 is the custom event and keeps its 2010 date, while the system event of the same name
    // at index 1 moves to 2005. A search by name alone would stop at the wrong one.
    EXPECT_EQ(data.events[0].span.start.view(), "20100101000000");
    EXPECT_EQ(data.events[1].span.start.view(), "20050505000000");

    ASSERT_EQ(model.RemoveRole(0), ModelResult::Ok);
    ASSERT_EQ(data.eventCount, 1);
    EXPECT_EQ(data.events[0].kind, kEventCustom);
    EXPECT_EQ(data.events[0].span.end.view(), "20100102000000");
}

TEST_F(StoryModelTest, RemovingAPersonRemovesItFromEveryListAndItsSystemEvents)
{
    model.AddSpace(G("京城"), "");
    model.AddRole(Person("张三"));
    model.AddRole(Person("李四"));
    const std::vector<std::string> both = { G("张三"), G("李四") };
    ASSERT_EQ(model.AddGroup(Group("天门", "京城", both)), ModelResult::Ok);
    ASSERT_EQ(model.AddGroup(Group("地府", "京城", both)), ModelResult::Ok);
    AddEventWith("大战", "京城", both);
    // The removed person stands between two others here, so the list has to close the gap and keep
    // the order: 李四, 张三, 天门 becomes 李四, 天门.
    AddEventWith("议和", "京城", { G("李四"), G("张三"), G("天门") });

    ASSERT_EQ(model.RemoveRole(0), ModelResult::Ok);
    EXPECT_EQ(data.roleCount, 1);
    EXPECT_EQ(U(data.roles[0].name), "李四");
    for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(data.groups[g].memberCount, 1);
        EXPECT_EQ(U(data.groups[g].members[0]), "李四");
        // The slot behind the shortened list is cleared, so no old name stays in the block.
        EXPECT_TRUE(data.groups[g].members[1].empty());
    }
    const StoryEvent& peace = data.events[EventIndex("议和")];
    ASSERT_EQ(peace.memberCount, 2);
    EXPECT_EQ(U(peace.members[0]), "李四");
    EXPECT_EQ(U(peace.members[1]), "天门");
    EXPECT_EQ(EventIndex("张三进入剧情"), -1);
    EXPECT_EQ(EventIndex("张三退出剧情"), -1);
    EXPECT_GE(EventIndex("李四进入剧情"), 0);

    // Adding the name again gives exactly one pair of system events.
    ASSERT_EQ(model.AddRole(Person("张三")), ModelResult::Ok);
    // A system event left over from the first 张三 would raise this count to 2.
    int enterEvents = 0;
    for (int i = 0; i < data.eventCount; ++i)
        enterEvents += U(data.events[i].name) == "张三进入剧情";
    EXPECT_EQ(enterEvents, 1);
}

TEST_F(StoryModelTest, RemovingAnOrganisationRemovesItFromEveryEventAndItsSystemEvents)
{
    model.AddSpace(G("京城"), "");
    model.AddRole(Person("张三"));
    ASSERT_EQ(model.AddGroup(Group("天门", "京城")), ModelResult::Ok);
    // One list keeps a participant and the other becomes empty, so both outcomes of the removal
    // are covered.
    AddEventWith("大战", "京城", { G("天门"), G("张三") });
    AddEventWith("议和", "京城", { G("天门") });
    ASSERT_EQ(model.RemoveGroup(0), ModelResult::Ok);
    EXPECT_EQ(data.groupCount, 0);
    EXPECT_EQ(data.events[EventIndex("大战")].memberCount, 1);
    EXPECT_EQ(data.events[EventIndex("议和")].memberCount, 0);
    EXPECT_EQ(EventIndex("天门进入剧情"), -1);
    EXPECT_EQ(EventIndex("天门退出剧情"), -1);
    // The list is empty now, so even index 0 selects nothing.
    EXPECT_EQ(model.RemoveGroup(0), ModelResult::NotSelected);
}

TEST_F(StoryModelTest, MemberListsRefuseA33rdNameUnknownNamesAndRepeats)
{
    model.AddSpace(G("京城"), "");
    std::vector<std::string> people;
    // Makes 33 people, one more than a member list holds, so the long list is refused for its
    // length and not for an unknown name.
    for (int i = 0; i < kMaxMembers + 1; ++i) {
        people.push_back("person" + std::to_string(i));
        RoleFields p = Person("x");
        p.name = people.back();
        ASSERT_EQ(model.AddRole(p), ModelResult::Ok);
    }
    std::vector<std::string> full(people.begin(), people.begin() + kMaxMembers);
    ASSERT_EQ(model.AddGroup(Group("天门", "京城", full)), ModelResult::Ok);
    EXPECT_EQ(data.groups[0].memberCount, kMaxMembers);
    EXPECT_EQ(model.UpdateGroup(0, Group("天门", "京城", people)), ModelResult::TooManyMembers);
    // A refused save leaves the stored list as it was instead of storing the first 32 names.
    EXPECT_EQ(data.groups[0].memberCount, kMaxMembers);
    EXPECT_EQ(
        model.UpdateGroup(0, Group("天门", "京城", { "nobody" })), ModelResult::UnknownMember);
    // An organisation holds people only, so its own name is unknown here. The event further down
    // accepts the same name as a participant.
    EXPECT_EQ(
        model.UpdateGroup(0, Group("天门", "京城", { G("天门") })), ModelResult::UnknownMember);
    EXPECT_EQ(model.UpdateGroup(0, Group("天门", "京城", { "person1", "person1" })),
        ModelResult::DuplicateMember);

    ASSERT_EQ(model.AddEvent(Event("大战", "京城")), ModelResult::Ok);
    EXPECT_EQ(
        model.UpdateEvent(G("大战"), Event("大战", "京城", people)), ModelResult::TooManyMembers);
    EXPECT_EQ(model.UpdateEvent(G("大战"), Event("大战", "京城", { G("天门"), "person0" })),
        ModelResult::Ok);
}

// Older programs left names of removed people in member lists: they stay and can be removed, and
// only a name being added must exist.
TEST_F(StoryModelTest, StoredMemberNamesNeverBlockASave)
{
    model.AddSpace(G("京城"), "");
    model.AddRole(Person("张三"));
    model.AddRole(Person("李四"));
    ASSERT_EQ(model.AddGroup(Group("天门", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.AddEvent(Event("大战", "京城")), ModelResult::Ok);
    // These references stay usable through the saves below, because the groups and events live in
    // arrays inside the block.
    StoryGroup& group = data.groups[0];
    group.memberCount = 2;
    group.members[0].assign(G("王五"));
    group.members[1].assign(G("张三"));
    StoryEvent& event = data.events[model.FindEvent(G("大战"))];
    event.memberCount = 1;
    event.members[0].assign(G("旧门派"));

    // 王五 passes because the stored list already has the name, and 李四 passes because that person
    // exists.
    EXPECT_EQ(model.UpdateGroup(0, Group("天门", "京城", { G("王五"), G("张三"), G("李四") })),
        ModelResult::Ok);
    EXPECT_EQ(group.memberCount, 3);
    EXPECT_EQ(model.UpdateGroup(0, Group("天门", "京城", { G("张三") })), ModelResult::Ok);
    // The save before this one dropped 王五 from the list. The name is now an addition like any
    // other and has to exist.
    EXPECT_EQ(model.UpdateGroup(0, Group("天门", "京城", { G("张三"), G("王五") })),
        ModelResult::UnknownMember);
    EXPECT_EQ(model.UpdateEvent(G("大战"), Event("大战", "京城", { G("旧门派"), G("天门") })),
        ModelResult::Ok);
    EXPECT_EQ(model.UpdateEvent(G("大战"), Event("大战", "京城", { G("天门"), "nobody" })),
        ModelResult::UnknownMember);
}

// 27 two-byte characters fit with "进入剧情"; one byte more and the event names would be cut.
TEST_F(StoryModelTest, NamesTooLongForTheirSystemEventsAreRefused)
{
    model.AddSpace(G("京城"), "");
    std::string longest;
    for (int i = 0; i < 27; ++i)
        longest += G("长");
    RoleFields person = Person("x");
    // 27 characters of two bytes make 54, and the suffix 进入剧情 adds 8, which gives the 62 bytes a
    // text keeps. The extra letter makes 55 and 63.
    person.name = longest + "a";
    EXPECT_EQ(model.AddRole(person), ModelResult::NameTooLong);
    GroupFields group = Group("x", "京城");
    group.name = longest + "a";
    EXPECT_EQ(model.AddGroup(group), ModelResult::NameTooLong);
    // The name is checked before anything is stored, so a refusal leaves neither a record nor a
    // single system event behind.
    EXPECT_EQ(data.roleCount + data.groupCount + data.eventCount, 0);
    person.name = longest;
    ASSERT_EQ(model.AddRole(person), ModelResult::Ok);
    EXPECT_GE(model.FindEvent(longest + G("进入剧情")), 0);
}

// A story from an older program holds a 62-byte name whose system events were cut to that name;
// saving re-times the right one, and removing the person removes both, and only them.
TEST_F(StoryModelTest, RemovingALongNamedPersonRemovesItsCutSystemEvents)
{
    // 31 characters of two bytes fill all 62 bytes, so nothing of either suffix survives the cut
    // and the two events end up with the same name.
    std::string name;
    for (int i = 0; i < 31; ++i)
        name += G("长");
    // The second owner shares the first 58 bytes and then differs. Its 60 bytes leave room for one
    // character of the suffix, so its events closely resemble those of the first owner and must
    // still be left alone.
    const std::string other = name.substr(0, 58) + G("短");
    for (const std::string& owner : { name, other }) {
        StoryRole& role = data.roles[data.roleCount++];
        role.name.assign(owner);
        for (const char* suffix : { "进入剧情", "退出剧情" }) {
            StoryEvent& event = data.events[data.eventCount++];
            event.kind = kEventSystem;
            event.name.assign(owner + G(suffix)); // cut to 62 bytes, as the older program did
            event.memberCount = 1;
            event.members[0].assign(owner);
        }
    }
    // Guards the setup: enter and exit must really have the same name here, or the test would not
    // show that the model can tell them apart.
    ASSERT_EQ(data.events[0].name.str(), data.events[1].name.str());
    RoleFields fields = Person("x");
    fields.name = name;
    ASSERT_EQ(model.UpdateRole(0, fields), ModelResult::Ok);
    EXPECT_EQ(data.events[0].span.start.str(), "20000101000000");
    EXPECT_EQ(data.events[1].span.start.str(), "20501231000000");
    // The other owner's events were stored without dates, so an empty stamp proves that the save
    // passed them by.
    EXPECT_TRUE(data.events[2].span.start.empty());
    ASSERT_EQ(model.RemoveRole(0), ModelResult::Ok);
    ASSERT_EQ(data.eventCount, 2);
    // The participant shows whose events are left, which the cut names do not show clearly.
    EXPECT_EQ(data.events[0].members[0].str(), other);
    EXPECT_EQ(data.events[1].members[0].str(), other);
}

TEST_F(StoryModelTest, SavingAnOrganisationMovesItsSystemEvents)
{
    model.AddSpace(G("京城"), "");
    model.AddSpace(G("江南"), "");
    ASSERT_EQ(model.AddGroup(Group("天门", "京城")), ModelResult::Ok);
    GroupFields changed = Group("天门", "江南");
    // Only the start of the lifetime moves, and the enter event must follow with both its start
    // and its end.
    changed.lifeStart = Day(1990, 1, 1);
    EXPECT_EQ(model.UpdateGroup(0, Group("地府", "江南")), ModelResult::NameChanged);
    EXPECT_EQ(model.UpdateGroup(0, Group("天门", "长安")), ModelResult::NoSuchPlace);
    ASSERT_EQ(model.UpdateGroup(0, changed), ModelResult::Ok);
    EXPECT_EQ(U(data.groups[0].hq), "江南");
    EXPECT_EQ(data.events[EventIndex("天门进入剧情")].span.end.view(), "19900101000000");
}

TEST_F(StoryModelTest, EventsAreAddedWithoutParticipantsAndSystemEventsStay)
{
    model.AddSpace(G("京城"), "");
    model.AddRole(Person("张三"));
    EXPECT_EQ(model.AddEvent(Event("", "京城")), ModelResult::EmptyName);
    EXPECT_EQ(model.AddEvent(Event("张三进入剧情", "京城")), ModelResult::NameExists);
    EXPECT_EQ(model.AddEvent(Event("大战", "")), ModelResult::NoSuchPlace);
    // The participant is given here on purpose: the event is stored, but with an empty list.
    ASSERT_EQ(model.AddEvent(Event("大战", "京城", { G("张三") })), ModelResult::Ok);
    const StoryEvent& war = data.events[EventIndex("大战")];
    EXPECT_EQ(war.kind, kEventCustom);
    EXPECT_EQ(war.memberCount, 0);

    // An empty current name means that no event is selected, which is a different answer from a
    // name that is not found.
    EXPECT_EQ(model.UpdateEvent("", Event("大战", "京城")), ModelResult::NotSelected);
    EXPECT_EQ(model.UpdateEvent(G("大战"), Event("议和", "京城")), ModelResult::NameChanged);
    EXPECT_EQ(model.UpdateEvent(G("议和"), Event("议和", "京城")), ModelResult::NoSuchEvent);

    // System events go away with their owner and cannot be removed one by one.
    EXPECT_EQ(model.RemoveEvent(G("张三进入剧情")), ModelResult::SystemEvent);
    EXPECT_EQ(model.RemoveEvent(""), ModelResult::NotSelected);
    EXPECT_EQ(model.RemoveEvent(G("和谈")), ModelResult::NoSuchEvent);
    ASSERT_EQ(model.AddEvent(Event("议和", "京城")), ModelResult::Ok);
    ASSERT_EQ(model.RemoveEvent(G("大战")), ModelResult::Ok);
    // Two system events and 议和 remain, and 议和 has moved down from index 3 to 2 to close the gap.
    EXPECT_EQ(data.eventCount, 3);
    EXPECT_EQ(U(data.events[2].name), "议和");
}

TEST_F(StoryModelTest, RenamingKeepsTheChapterKey)
{
    data.partCount = 1;
    data.parts[0].chapterCount = 1;
    data.parts[0].chapters[0].key.assign(G("第0部第0章"));
    EXPECT_TRUE(model.RenameChapter(0, 0, G("开端")));
    // A long title is cut to 62 bytes and the call still succeeds, unlike a person's name, which
    // is refused.
    EXPECT_TRUE(model.RenamePart(0, std::string(80, 'p')));
    // There is one part with one chapter, so index 1 is the first outside in both calls that fail.
    EXPECT_FALSE(model.RenameChapter(0, 1, "x"));
    EXPECT_FALSE(model.RenamePart(1, "x"));
    EXPECT_EQ(U(data.parts[0].chapters[0].name), "开端");
    EXPECT_EQ(U(data.parts[0].chapters[0].key), "第0部第0章");
    EXPECT_EQ(data.parts[0].name.view().size(), 62u);
}

TEST(StoryModel, CountsValidRefusesCountsBeyondTheArrays)
{
    auto block = EmptyBlock();
    EXPECT_TRUE(StoryModel::CountsValid(*block));
    block->partCount = 1;
    block->parts[0].chapterCount = kMaxChapters + 1;
    EXPECT_FALSE(StoryModel::CountsValid(*block));
    // Puts the first bad count right again, so that the negative event count alone causes the next
    // refusal.
    block->parts[0].chapterCount = 0;
    block->eventCount = -1;
    EXPECT_FALSE(StoryModel::CountsValid(*block));
}

} // namespace
