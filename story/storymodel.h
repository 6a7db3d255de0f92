#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "story/daytime.h"
#include "story/storydata.h"

// Why a model operation was refused. The editor pages turn these into their own messages.
enum class ModelResult {
    Ok = 0,
    EmptyName, // the name is empty
    NotSelected, // no record selected (index out of range, empty selected name)
    NameChanged, // the name differs from the selected record's name
    NameExists, // a record of this kind with this name exists
    NameIsRole, // an organisation name that a person has
    NameIsGroup, // a person name that an organisation has
    NoSuchPlace, // hq or place names no place of the story
    Full, // the array is at its capacity
    NoSuchEvent, // no event of that name (refused without a message)
    SystemEvent, // system events cannot be removed
    TooManyMembers, // more than 32 members or participants
    UnknownMember, // a member that names no person (or, for events, no organisation either)
    DuplicateMember, // the same name twice in a member list
    NameTooLong, // a person or organisation name whose system event names would be cut
};

// The longest person or organisation name (GBK bytes) whose system event names still fit a text
// field: 62 bytes less the 8 of "进入剧情" or "退出剧情".
constexpr std::size_t kMaxOwnerNameBytes = 54;

// The fields the people editor reads (GBK texts).
struct RoleFields {
    std::string name;
    int32_t sex = kSexFemale;
    DayTime birthday;
    int64_t ability = 0;
    int64_t wealth = 0;
    int32_t camp = kCampUnknown;
    DayTime lifeStart;
    DayTime lifeEnd;
    std::string desc;
};

struct GroupFields {
    std::string name;
    std::string hq;
    DayTime lifeStart;
    DayTime lifeEnd;
    std::vector<std::string> members; // people, in list order
    std::string desc;
};

struct EventFields {
    std::string name;
    std::string place;
    DayTime start;
    DayTime end;
    std::vector<std::string> members; // people or organisations, in list order
    std::string desc;
};

// The changes the editors make to a story block, with their checks in a fixed order and the
// cascades that keep references by name consistent. Each operation returns Ok after changing the
// block, or the first check that failed, leaving the block unchanged. Texts are GBK and are
// compared in their stored form (Text64::Cut).
class StoryModel {
public:
    explicit StoryModel(StoryData& data)
        : m_data(data)
    {
    }

    // Refused: EmptyName, NameExists (the page shows nothing), Full.
    ModelResult AddSpace(std::string_view name, std::string_view desc);
    // index: the selected list position (-1 none). Refused: EmptyName, NotSelected, NameChanged.
    ModelResult UpdateSpace(int index, std::string_view name, std::string_view desc);
    // Refused: NotSelected. Clears hq of every organisation and place of every event that names
    // the removed place.
    ModelResult RemoveSpace(int index);

    // Refused: EmptyName, NameTooLong, NameExists, NameIsGroup, Full. Appends the person (lead 0)
    // and its two system events, each only while fewer than 1024 events are in use.
    ModelResult AddRole(const RoleFields& fields);
    // Refused: EmptyName, NotSelected, NameChanged. Never changes name or lead; re-times the two
    // system events.
    ModelResult UpdateRole(int index, const RoleFields& fields);
    // Refused: NotSelected. Removes the name from every organisation and event, and removes the
    // person's two system events.
    ModelResult RemoveRole(int index);

    // Refused: EmptyName, NameTooLong, NameExists, NameIsRole, NoSuchPlace, TooManyMembers,
    // UnknownMember, DuplicateMember, Full. Appends the organisation and its two system events.
    // Only members that the record does not list yet must exist (stories from older programs
    // keep names of people removed since); they are checked when added.
    ModelResult AddGroup(const GroupFields& fields);
    // Refused: EmptyName, NotSelected, NameChanged, NoSuchPlace, TooManyMembers, UnknownMember,
    // DuplicateMember. Re-times the two system events.
    ModelResult UpdateGroup(int index, const GroupFields& fields);
    // Refused: NotSelected. Removes the name from every event and removes its two system events.
    ModelResult RemoveGroup(int index);

    // Refused: EmptyName, NameExists, NoSuchPlace, Full. Appends a custom event without
    // participants (the members of fields are not stored).
    ModelResult AddEvent(const EventFields& fields);
    // selectedName: the text of the selected list item (empty: none). Refused: EmptyName,
    // NotSelected, NameChanged, NoSuchEvent, NoSuchPlace, TooManyMembers, UnknownMember,
    // DuplicateMember. kind stays.
    ModelResult UpdateEvent(std::string_view selectedName, const EventFields& fields);
    // Refused: NotSelected (empty name), NoSuchEvent (the page stays silent), SystemEvent.
    ModelResult RemoveEvent(std::string_view name);

    // Set the name to the stored form of text; the chapter key never changes. False when the
    // part or chapter does not exist.
    bool RenamePart(int part, std::string_view text);
    bool RenameChapter(int part, int chapter, std::string_view text);

    // True when every count of the block lies within its array's capacity, so that no reader
    // goes beyond an array. A block that fails this is not a story this system wrote.
    static bool CountsValid(const StoryData& data);

    int FindSpace(std::string_view name) const;
    int FindRole(std::string_view name) const;
    int FindGroup(std::string_view name) const;
    int FindEvent(std::string_view name) const;

    // The name of an owner's system event as stored: owner and suffix, cut to 62 bytes.
    static std::string SystemEventName(std::string_view owner, const char* suffix);

private:
    void AppendSystemEvents(std::string_view owner, const DayTime& start, const DayTime& end);
    // The first of owner's system events with this suffix, other than the one at skip.
    int FindSystemEvent(std::string_view owner, const char* suffix, int skip = -1) const;
    void RetimeSystemEvents(std::string_view owner, const SpanText& life);
    void RemoveSystemEvents(std::string_view owner);
    void RemoveMemberEverywhere(std::string_view name, bool fromGroups);
    void RemoveEventAt(int index);
    // Checks the names that stored (count names) does not hold yet.
    ModelResult CheckMembers(const std::vector<std::string>& members, bool allowGroups,
        const Text64* stored = nullptr, int storedCount = 0) const;

    StoryData& m_data;
};
