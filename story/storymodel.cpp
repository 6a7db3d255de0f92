/*
 * Edits one story block in place: adding, updating and removing places, people, organisations and
 * events, and renaming parts and chapters. Records sit packed at the front of fixed arrays and
 * refer to each other by name, so an index holds only until the next removal from its array. An
 * operation first runs its checks, each returning its own result, then writes the record, then
 * brings the records that depend on it into line. People and organisations also own two system
 * events, found again through the owner's name, which follow the owner's life span and go when the
 * owner goes. The block is held by reference and is the only state.
 */
#include "story/storymodel.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

// Spelled as escapes so that the bytes stay GBK whatever the encoding of the source. Each suffix
// is 8 bytes, and kMaxOwnerNameBytes (54) counts on that: 54 + 8 = 62. A longer suffix needs a
// smaller limit.
const char* const kEnterPlotSuffix = "\xBD\xF8\xC8\xEB\xBE\xE7\xC7\xE9"; // 进入剧情
const char* const kLeavePlotSuffix = "\xCD\xCB\xB3\xF6\xBE\xE7\xC7\xE9"; // 退出剧情

namespace {

// Linear search that returns the first match, or -1. With duplicate names in a block, later
// records are not reachable by name.
template <typename Record> int FindByName(const Record* records, int count, std::string_view name)
{
    // Cutting the searched name first lets an over-long input match the record that was stored
    // from it.
    const std::string_view stored = Text64::Cut(name);
    for (int i = 0; i < count; ++i) {
        if (records[i].name.is(stored))
            return i;
    }
    return -1;
}

// Removes entry index of a fixed array in use up to count: later entries move down one.
template <typename Record> void RemoveAt(Record* records, int32_t& count, int index)
{
    // index must lie in 0 to count - 1, and count within the capacity; the callers check this.
    // With count 5 and index 1, three records move down, slot 4 is zeroed and count becomes 4. The
    // raw byte move needs records that are trivially copyable.
    std::memmove(&records[index], &records[index + 1], sizeof(Record) * (count - index - 1));
    std::memset(&records[count - 1], 0, sizeof(Record));
    --count;
}

// Removes every occurrence of name from a member list.
void RemoveMember(Text64* members, int32_t& count, std::string_view name)
{
    // Compacts in place, keeping the order: removing A from A, B, A, C moves B to slot 0 and C to
    // slot 1, clears slots 2 and 3 and leaves a count of 2. The name is compared as given, so it
    // must already be in stored form.
    int kept = 0;
    const int in = std::clamp(count, 0, kMaxMembers);
    for (int i = 0; i < in; ++i) {
        if (members[i].view() == name)
            continue;
        if (kept != i)
            members[kept] = members[i];
        ++kept;
    }
    for (int i = kept; i < in; ++i)
        members[i].clear();
    // Written even when nothing matched, so an out-of-range count comes out clamped.
    count = kept;
}

// Judges the text as it would be stored, not as it was typed.
bool Empty(std::string_view text)
{
    return Text64::Cut(text).empty();
}

// A 54-byte name passes and a 55-byte one does not. Cutting first does no harm, as a name cut to
// 62 bytes is still over the limit.
bool TooLongForEvents(std::string_view owner)
{
    return Text64::Cut(owner).size() > kMaxOwnerNameBytes;
}

// Expects name in stored form; CheckMembers cuts it before asking.
bool Lists(const Text64* members, int count, std::string_view name)
{
    for (int i = 0; i < std::clamp(count, 0, kMaxMembers); ++i) {
        if (members[i].is(name))
            return true;
    }
    return false;
}

// Has no bounds check of its own: names must hold at most kMaxMembers entries, which CheckMembers
// has to confirm beforehand. Clearing all slots first keeps names of a longer old list from
// staying behind the new count.
void StoreMembers(Text64* members, int32_t& count, const std::vector<std::string>& names)
{
    for (int i = 0; i < kMaxMembers; ++i)
        members[i].clear();
    count = static_cast<int32_t>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        members[i].assign(names[i]);
}

} // namespace

// The owner is cut before the suffix is added, and the result is cut again. A 54-byte owner keeps
// the whole suffix, while a 62-byte owner leaves no room for it, so both of its events get the
// bare owner name.
std::string StoryModel::SystemEventName(std::string_view owner, const char* suffix)
{
    return std::string(Text64::Cut(std::string(Text64::Cut(owner)) + suffix));
}

// This and the three lookups below clamp the count, so a block with a bad count is still read
// within its array; a negative count finds nothing.
int StoryModel::FindSpace(std::string_view name) const
{
    return FindByName(m_data.spaces, std::clamp(m_data.spaceCount, 0, kMaxSpaces), name);
}

int StoryModel::FindRole(std::string_view name) const
{
    return FindByName(m_data.roles, std::clamp(m_data.roleCount, 0, kMaxRoles), name);
}

int StoryModel::FindGroup(std::string_view name) const
{
    return FindByName(m_data.groups, std::clamp(m_data.groupCount, 0, kMaxGroups), name);
}

int StoryModel::FindEvent(std::string_view name) const
{
    return FindByName(m_data.events, std::clamp(m_data.eventCount, 0, kMaxEvents), name);
}

// Static, so a block can be tested before a model is built on it. A count equal to the capacity is
// valid: the array is just full.
bool StoryModel::CountsValid(const StoryData& data)
{
    auto within = [](int32_t count, int limit) { return count >= 0 && count <= limit; };
    if (!within(data.spaceCount, kMaxSpaces) || !within(data.roleCount, kMaxRoles))
        return false;
    if (!within(data.groupCount, kMaxGroups) || !within(data.eventCount, kMaxEvents))
        return false;
    if (!within(data.partCount, kMaxParts))
        return false;
    // The outer counts have passed by now, so they can bound these loops over the nested counts.
    for (int i = 0; i < data.groupCount; ++i) {
        if (!within(data.groups[i].memberCount, kMaxMembers))
            return false;
    }
    for (int i = 0; i < data.eventCount; ++i) {
        if (!within(data.events[i].memberCount, kMaxMembers))
            return false;
    }
    for (int i = 0; i < data.partCount; ++i) {
        if (!within(data.parts[i].chapterCount, kMaxChapters))
            return false;
    }
    return true;
}

ModelResult StoryModel::AddSpace(std::string_view name, std::string_view desc)
{
    if (Empty(name))
        return ModelResult::EmptyName;
    // Comes before the capacity check, so a repeated name in a full array reports NameExists, not
    // Full.
    if (FindSpace(name) >= 0)
        return ModelResult::NameExists;
    if (m_data.spaceCount >= kMaxSpaces)
        return ModelResult::Full;
    StorySpace& space = m_data.spaces[m_data.spaceCount];
    // Clears whatever the unused slot held, so that no old bytes stay in fields not set below.
    std::memset(&space, 0, sizeof space);
    space.name.assign(name);
    space.desc.assign(desc);
    ++m_data.spaceCount;
    return ModelResult::Ok;
}

ModelResult StoryModel::UpdateSpace(int index, std::string_view name, std::string_view desc)
{
    if (Empty(name))
        return ModelResult::EmptyName;
    if (index < 0 || index >= m_data.spaceCount)
        return ModelResult::NotSelected;
    StorySpace& space = m_data.spaces[index];
    // Renaming is refused because hq and place refer to this name and are not rewritten here.
    if (!space.name.equals(name))
        return ModelResult::NameChanged;
    space.name.assign(name);
    space.desc.assign(desc);
    return ModelResult::Ok;
}

ModelResult StoryModel::RemoveSpace(int index)
{
    if (index < 0 || index >= m_data.spaceCount)
        return ModelResult::NotSelected;
    // A copy, since RemoveAt overwrites this slot and the name is still needed for the references.
    const std::string name = m_data.spaces[index].name.str();
    RemoveAt(m_data.spaces, m_data.spaceCount, index);
    // Every reference goes, not only the first: a name left behind would point at nothing.
    for (int i = 0; i < std::clamp(m_data.groupCount, 0, kMaxGroups); ++i) {
        if (m_data.groups[i].hq.view() == name)
            m_data.groups[i].hq.clear();
    }
    for (int i = 0; i < std::clamp(m_data.eventCount, 0, kMaxEvents); ++i) {
        if (m_data.events[i].place.view() == name)
            m_data.events[i].place.clear();
    }
    return ModelResult::Ok;
}

// Adds the enter event, then the leave event. RetimeSystemEvents relies on this order when both
// names were cut to the same text.
void StoryModel::AppendSystemEvents(
    std::string_view owner, const DayTime& start, const DayTime& end)
{
    const char* suffixes[2] = { kEnterPlotSuffix, kLeavePlotSuffix };
    const DayTime* times[2] = { &start, &end };
    for (int k = 0; k < 2; ++k) {
        // Stops silently, and the owner is still added. With one free slot, the enter event is
        // stored and the leave event is not.
        if (m_data.eventCount >= kMaxEvents)
            return;
        StoryEvent& event = m_data.events[m_data.eventCount];
        std::memset(&event, 0, sizeof event);
        event.kind = kEventSystem;
        event.name.assign(SystemEventName(owner, suffixes[k]));
        // Start and end are the same moment: a life from year 10 to year 50 gives one event at
        // year 10 and one at year 50.
        event.span.Format(*times[k], *times[k]);
        event.memberCount = 1;
        // The owner as first member is what FindSystemEvent uses to tell owners apart when the
        // event name was cut.
        event.members[0].assign(owner);
        ++m_data.eventCount;
    }
}

// A custom event may carry a system event's name when it was added before its owner existed:
// only the owner's own system events are re-timed or removed, never that custom event. The name
// of an older story's long owner was cut with its suffix; its one member then tells whose it is.
int StoryModel::FindSystemEvent(std::string_view owner, const char* suffix, int skip) const
{
    const std::string name = SystemEventName(owner, suffix);
    // True when part of the suffix was lost. A 10-byte owner gives 18 bytes, not less than 10 + 8,
    // so the name alone decides. A 60-byte owner gives at most 62, less than 68, so the first
    // member must match too.
    const bool cut = name.size() < Text64::Cut(owner).size() + std::strlen(suffix);
    for (int i = 0; i < std::clamp(m_data.eventCount, 0, kMaxEvents); ++i) {
        const StoryEvent& event = m_data.events[i];
        if (i == skip || event.kind != kEventSystem || !event.name.is(name))
            continue;
        if (!cut || (event.memberCount >= 1 && event.members[0].is(Text64::Cut(owner))))
            return i;
    }
    return -1;
}

void StoryModel::RetimeSystemEvents(std::string_view owner, const SpanText& life)
{
    const int enter = FindSystemEvent(owner, kEnterPlotSuffix);
    if (enter >= 0) {
        // Copies the stamps already stored in the owner's record, so the event and the owner hold
        // the same text.
        m_data.events[enter].span.start = life.start;
        m_data.events[enter].span.end = life.start;
    }
    // A name cut before its suffix gives both events the same name: the second is the leave.
    const int leave = FindSystemEvent(owner, kLeavePlotSuffix, enter);
    if (leave >= 0) {
        m_data.events[leave].span.start = life.end;
        m_data.events[leave].span.end = life.end;
    }
}

void StoryModel::RemoveSystemEvents(std::string_view owner)
{
    // Each index is looked up afresh because the removal before it shifts later events. If both
    // names were cut to the same text, the first pass removes one event and the second pass finds
    // the other.
    for (const char* suffix : { kEnterPlotSuffix, kLeavePlotSuffix }) {
        const int index = FindSystemEvent(owner, suffix);
        if (index >= 0)
            RemoveEventAt(index);
    }
}

// Organisations list only people, so fromGroups is false when an organisation is removed. Events
// can list both and are searched either way.
void StoryModel::RemoveMemberEverywhere(std::string_view name, bool fromGroups)
{
    if (fromGroups) {
        for (int i = 0; i < std::clamp(m_data.groupCount, 0, kMaxGroups); ++i)
            RemoveMember(m_data.groups[i].members, m_data.groups[i].memberCount, name);
    }
    for (int i = 0; i < std::clamp(m_data.eventCount, 0, kMaxEvents); ++i)
        RemoveMember(m_data.events[i].members, m_data.events[i].memberCount, name);
}

void StoryModel::RemoveEventAt(int index)
{
    RemoveAt(m_data.events, m_data.eventCount, index);
}

ModelResult StoryModel::CheckMembers(const std::vector<std::string>& members, bool allowGroups,
    const Text64* stored, int storedCount) const
{
    if (members.size() > static_cast<std::size_t>(kMaxMembers))
        return ModelResult::TooManyMembers;
    // The views point into the strings of members, which outlive the set. Names that differ only
    // beyond the cut count as duplicates.
    std::set<std::string_view> seen;
    for (const std::string& member : members) {
        const std::string_view name = Text64::Cut(member);
        // Tested before the stored list, so a name the record already holds is still refused when
        // given twice.
        if (!seen.insert(name).second)
            return ModelResult::DuplicateMember;
        // Lets an edit keep a name whose owner no longer exists; only names new to this record
        // must be found.
        if (stored && Lists(stored, storedCount, name))
            continue;
        const bool known = FindRole(name) >= 0 || (allowGroups && FindGroup(name) >= 0);
        if (name.empty() || !known)
            return ModelResult::UnknownMember;
    }
    return ModelResult::Ok;
}

namespace {

// Leaves name and lead alone, so that AddRole and UpdateRole can share it.
void StoreRole(StoryRole& role, const RoleFields& fields)
{
    role.sex = fields.sex;
    SpanText::FormatStamp(role.birthday, fields.birthday);
    role.ability = fields.ability;
    role.wealth = fields.wealth;
    role.camp = fields.camp;
    role.life.Format(fields.lifeStart, fields.lifeEnd);
    role.desc.assign(fields.desc);
}

} // namespace

ModelResult StoryModel::AddRole(const RoleFields& fields)
{
    if (Empty(fields.name))
        return ModelResult::EmptyName;
    if (TooLongForEvents(fields.name))
        return ModelResult::NameTooLong;
    if (FindRole(fields.name) >= 0)
        return ModelResult::NameExists;
    // People and organisations share one name space: event members and system events carry only a
    // name, which could not tell the two kinds apart.
    if (FindGroup(fields.name) >= 0)
        return ModelResult::NameIsGroup;
    if (m_data.roleCount >= kMaxRoles)
        return ModelResult::Full;
    StoryRole& role = m_data.roles[m_data.roleCount];
    std::memset(&role, 0, sizeof role);
    role.name.assign(fields.name);
    role.lead = 0;
    StoreRole(role, fields);
    AppendSystemEvents(fields.name, fields.lifeStart, fields.lifeEnd);
    ++m_data.roleCount;
    return ModelResult::Ok;
}

ModelResult StoryModel::UpdateRole(int index, const RoleFields& fields)
{
    if (Empty(fields.name))
        return ModelResult::EmptyName;
    if (index < 0 || index >= m_data.roleCount)
        return ModelResult::NotSelected;
    StoryRole& role = m_data.roles[index];
    if (!role.name.equals(fields.name))
        return ModelResult::NameChanged;
    StoreRole(role, fields);
    // Looks the person up by name again, so if a block holds the name twice, the system events
    // follow the first record's life even when a later one was edited.
    const int found = FindRole(fields.name);
    if (found >= 0)
        RetimeSystemEvents(fields.name, m_data.roles[found].life);
    return ModelResult::Ok;
}

ModelResult StoryModel::RemoveRole(int index)
{
    if (index < 0 || index >= m_data.roleCount)
        return ModelResult::NotSelected;
    const std::string name = m_data.roles[index].name.str();
    RemoveAt(m_data.roles, m_data.roleCount, index);
    // Another person of the same name cannot exist, so the system events are this person's own.
    // They go first: a cut event name is told by its member.
    RemoveSystemEvents(name);
    RemoveMemberEverywhere(name, true);
    return ModelResult::Ok;
}

ModelResult StoryModel::AddGroup(const GroupFields& fields)
{
    if (Empty(fields.name))
        return ModelResult::EmptyName;
    if (TooLongForEvents(fields.name))
        return ModelResult::NameTooLong;
    if (FindGroup(fields.name) >= 0)
        return ModelResult::NameExists;
    if (FindRole(fields.name) >= 0)
        return ModelResult::NameIsRole;
    // The empty test is separate because a lookup of an empty name could match a place stored
    // without one.
    if (Empty(fields.hq) || FindSpace(fields.hq) < 0)
        return ModelResult::NoSuchPlace;
    const ModelResult members = CheckMembers(fields.members, false);
    if (members != ModelResult::Ok)
        return members;
    if (m_data.groupCount >= kMaxGroups)
        return ModelResult::Full;
    StoryGroup& group = m_data.groups[m_data.groupCount];
    std::memset(&group, 0, sizeof group);
    group.name.assign(fields.name);
    group.hq.assign(fields.hq);
    group.life.Format(fields.lifeStart, fields.lifeEnd);
    StoreMembers(group.members, group.memberCount, fields.members);
    AppendSystemEvents(fields.name, fields.lifeStart, fields.lifeEnd);
    group.desc.assign(fields.desc);
    ++m_data.groupCount;
    return ModelResult::Ok;
}

ModelResult StoryModel::UpdateGroup(int index, const GroupFields& fields)
{
    if (Empty(fields.name))
        return ModelResult::EmptyName;
    if (index < 0 || index >= m_data.groupCount)
        return ModelResult::NotSelected;
    StoryGroup& group = m_data.groups[index];
    if (!group.name.equals(fields.name))
        return ModelResult::NameChanged;
    if (Empty(fields.hq) || FindSpace(fields.hq) < 0)
        return ModelResult::NoSuchPlace;
    // Must run before StoreMembers overwrites group.members, as the old list decides which names
    // are exempt from the lookup.
    const ModelResult members
        = CheckMembers(fields.members, false, group.members, group.memberCount);
    if (members != ModelResult::Ok)
        return members;
    group.name.assign(fields.name);
    group.hq.assign(fields.hq);
    group.life.Format(fields.lifeStart, fields.lifeEnd);
    StoreMembers(group.members, group.memberCount, fields.members);
    const int found = FindGroup(fields.name);
    if (found >= 0)
        RetimeSystemEvents(fields.name, m_data.groups[found].life);
    group.desc.assign(fields.desc);
    return ModelResult::Ok;
}

ModelResult StoryModel::RemoveGroup(int index)
{
    if (index < 0 || index >= m_data.groupCount)
        return ModelResult::NotSelected;
    const std::string name = m_data.groups[index].name.str();
    RemoveAt(m_data.groups, m_data.groupCount, index);
    RemoveSystemEvents(name);
    RemoveMemberEverywhere(name, false);
    return ModelResult::Ok;
}

ModelResult StoryModel::AddEvent(const EventFields& fields)
{
    if (Empty(fields.name))
        return ModelResult::EmptyName;
    // System events sit in the same array, so their names are taken as well.
    if (FindEvent(fields.name) >= 0)
        return ModelResult::NameExists;
    if (Empty(fields.place) || FindSpace(fields.place) < 0)
        return ModelResult::NoSuchPlace;
    if (m_data.eventCount >= kMaxEvents)
        return ModelResult::Full;
    StoryEvent& event = m_data.events[m_data.eventCount];
    std::memset(&event, 0, sizeof event);
    event.kind = kEventCustom;
    event.name.assign(fields.name);
    event.place.assign(fields.place);
    event.span.Format(fields.start, fields.end);
    event.memberCount = 0;
    event.desc.assign(fields.desc);
    ++m_data.eventCount;
    return ModelResult::Ok;
}

ModelResult StoryModel::UpdateEvent(std::string_view selectedName, const EventFields& fields)
{
    if (Empty(fields.name))
        return ModelResult::EmptyName;
    if (Empty(selectedName))
        return ModelResult::NotSelected;
    if (Text64::Cut(selectedName) != Text64::Cut(fields.name))
        return ModelResult::NameChanged;
    // The event is found by name and not by position, so of two events with the same name the
    // first is changed.
    const int index = FindEvent(fields.name);
    if (index < 0)
        return ModelResult::NoSuchEvent;
    if (Empty(fields.place) || FindSpace(fields.place) < 0)
        return ModelResult::NoSuchPlace;
    StoryEvent& event = m_data.events[index];
    const ModelResult members
        = CheckMembers(fields.members, true, event.members, event.memberCount);
    if (members != ModelResult::Ok)
        return members;
    event.name.assign(fields.name);
    event.place.assign(fields.place);
    // Also applies to system events, but a span set here on one lasts only until its owner is next
    // updated, when RetimeSystemEvents writes the life stamps again.
    event.span.Format(fields.start, fields.end);
    StoreMembers(event.members, event.memberCount, fields.members);
    event.desc.assign(fields.desc);
    return ModelResult::Ok;
}

ModelResult StoryModel::RemoveEvent(std::string_view name)
{
    if (Empty(name))
        return ModelResult::NotSelected;
    const int index = FindEvent(name);
    if (index < 0)
        return ModelResult::NoSuchEvent;
    // System events leave only together with their owner, through RemoveSystemEvents, which calls
    // RemoveEventAt directly and so passes by this check.
    if (m_data.events[index].kind == kEventSystem)
        return ModelResult::SystemEvent;
    RemoveEventAt(index);
    return ModelResult::Ok;
}

bool StoryModel::RenamePart(int part, std::string_view text)
{
    // The smaller of count and capacity bounds the index, so an excessive count cannot lead past
    // the array and a negative one refuses every part. Unlike the record names above, an empty or
    // repeated text is accepted.
    if (part < 0 || part >= std::min(m_data.partCount, kMaxParts))
        return false;
    m_data.parts[part].name.assign(text);
    return true;
}

bool StoryModel::RenameChapter(int part, int chapter, std::string_view text)
{
    if (part < 0 || part >= std::min(m_data.partCount, kMaxParts))
        return false;
    StoryPart& target = m_data.parts[part];
    // The part index has to be checked first, because this count is read from that part.
    if (chapter < 0 || chapter >= std::min(target.chapterCount, kMaxChapters))
        return false;
    target.chapters[chapter].name.assign(text);
    return true;
}
