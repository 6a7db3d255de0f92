/*
 * Renames one record of a story and carries the new name to the places that refer to the record by
 * name, since references here are stored as names and not as indexes. Rename first cuts the name,
 * then runs its checks for the record's kind, and only then writes. A refused rename therefore
 * leaves the story untouched, and Message turns the result into the text for the user.
 */
#include "panel/core/recordrename.h"

#include <string>

#include "story/gbkcodec.h"

namespace {

// Builds the name in GBK and cuts it as stored names are cut, so that it still equals the stored
// event name when the owner is long: a 58-byte owner and the 8-byte suffix make 66 bytes, more
// than the 62 a name keeps.
std::string SystemName(std::string_view owner, const char* suffixUtf8)
{
    return std::string(Text64::Cut(std::string(owner) + GbkCodec::literal(suffixUtf8)));
}

template <typename Record> bool Exists(const Record* records, int count, std::string_view name)
{
    for (int i = 0; i < count; ++i) {
        if (records[i].name.view() == name)
            return true;
    }
    return false;
}

void RenameIn(Text64* names, int count, std::string_view from, std::string_view to)
{
    for (int i = 0; i < count; ++i) {
        if (names[i].view() == from)
            names[i].assign(to);
    }
}

// The system events of owner (and the owner named in them) follow the new name.
void RenameOwner(StoryData& data, std::string_view from, std::string_view to)
{
    for (const char* suffix : { "进入剧情", "退出剧情" }) {
        const std::string old = SystemName(from, suffix);
        for (int i = 0; i < data.eventCount; ++i) {
            StoryEvent& event = data.events[i];
            if (event.kind == kEventSystem && event.name.view() == old)
                event.name.assign(SystemName(to, suffix));
        }
    }
    // Participants are replaced in events of both kinds, system events included.
    for (int i = 0; i < data.eventCount; ++i)
        RenameIn(data.events[i].members, data.events[i].memberCount, from, to);
}

} // namespace

RenameResult RecordRename::Rename(StoryData& data, Kind kind, int index, std::string_view name)
{
    // Cut before any comparison, because the checks must see the name as it will be stored. The
    // copy also keeps it valid should name point into data.
    const std::string to(Text64::Cut(name));
    if (to.empty())
        return RenameResult::EmptyName;
    // Indexed by kind, so the order must stay that of the Kind enum: Place, Person, Organisation,
    // Event.
    const int counts[] = { data.spaceCount, data.roleCount, data.groupCount, data.eventCount };
    if (index < 0 || index >= counts[kind])
        return RenameResult::NotSelected;
    Text64* field = kind == Place ? &data.spaces[index].name
        : kind == Person          ? &data.roles[index].name
        : kind == Organisation    ? &data.groups[index].name
                                  : &data.events[index].name;
    // A copy, not a view: field is overwritten below while the old name is still needed to find
    // the references.
    const std::string from = field->str();
    // Must come before the duplicate checks, where the record would find itself and give
    // NameExists.
    if (from == to)
        return RenameResult::Unchanged;
    switch (kind) {
    case Place:
        if (Exists(data.spaces, data.spaceCount, to))
            return RenameResult::NameExists;
        break;
    case Person:
        if (Exists(data.roles, data.roleCount, to))
            return RenameResult::NameExists;
        // People and organisations share one set of names, because an event's participants and the
        // system events tell their owner by name alone.
        if (Exists(data.groups, data.groupCount, to))
            return RenameResult::NameIsGroup;
        break;
    case Organisation:
        if (Exists(data.groups, data.groupCount, to))
            return RenameResult::NameExists;
        if (Exists(data.roles, data.roleCount, to))
            return RenameResult::NameIsRole;
        break;
    case Event:
        if (data.events[index].kind == kEventSystem)
            return RenameResult::SystemEvent;
        // This looks through system events too, so a custom event cannot take the name of one.
        if (Exists(data.events, data.eventCount, to))
            return RenameResult::NameExists;
        break;
    }
    field->assign(to);
    if (kind == Place) {
        for (int i = 0; i < data.groupCount; ++i) {
            if (data.groups[i].hq.view() == from)
                data.groups[i].hq.assign(to);
        }
        for (int i = 0; i < data.eventCount; ++i) {
            if (data.events[i].place.view() == from)
                data.events[i].place.assign(to);
        }
    } else if (kind == Person || kind == Organisation) {
        // The member lists of organisations are searched for people only; an organisation's own
        // name is replaced just in the events.
        if (kind == Person) {
            for (int i = 0; i < data.groupCount; ++i)
                RenameIn(data.groups[i].members, data.groups[i].memberCount, from, to);
        }
        RenameOwner(data, from, to);
    }
    return RenameResult::Ok;
}

const char* RecordRename::Message(RenameResult result)
{
    switch (result) {
    case RenameResult::Ok:
    case RenameResult::Unchanged:
        return "";
    case RenameResult::EmptyName:
        return "名称不能为空";
    case RenameResult::NotSelected:
        return "没有选中要改名的记录";
    case RenameResult::NameExists:
        return "这个名称已经存在";
    case RenameResult::NameIsRole:
        return "这个名称已经是人物的名称";
    case RenameResult::NameIsGroup:
        return "这个名称已经是组织的名称";
    case RenameResult::SystemEvent:
        return "系统事件随人物或组织命名，不能单独改名";
    }
    return "";
}
