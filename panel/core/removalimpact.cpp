/*
 * Builds the question asked before a removal by searching the story for whatever refers to the
 * record by name; it changes nothing itself. Each public method collects its effects as phrases,
 * with List shortening long runs of names, and Sentence joins them behind the question. Names are
 * compared as stored, in GBK, and converted to UTF-8 only for the text. The record must still be
 * in the story when the question is built.
 */
#include "panel/core/removalimpact.h"

#include <string_view>
#include <vector>

#include "story/gbkcodec.h"

namespace {

// At most this many names are listed; the rest are counted.
constexpr std::size_t kListed = 8;

// The number at the end is the total, not the remainder: ten names give the first eight, then
// "等10项".
std::string List(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i)
        text += (i ? "、" : "") + names[i];
    if (names.size() > kListed)
        text += "等" + std::to_string(names.size()) + "项";
    return text;
}

std::string Utf8(const Text64& text)
{
    return GbkCodec::toUtf8(text.view());
}

// The second bound keeps the loop within kMaxMembers whatever memberCount says.
bool Names(const StoryEvent& event, std::string_view name)
{
    for (int m = 0; m < event.memberCount && m < kMaxMembers; ++m)
        if (event.members[m].view() == name)
            return true;
    return false;
}

// Serves people and organisations alike, as both stand in an event's members by name. System
// events are left out because SystemEvents names them in a phrase of its own.
std::vector<std::string> ParticipatedEvents(const StoryData& data, std::string_view name)
{
    std::vector<std::string> events;
    for (int e = 0; e < data.eventCount; ++e)
        if (data.events[e].kind != kEventSystem && Names(data.events[e], name))
            events.push_back(Utf8(data.events[e].name));
    return events;
}

// Composed from the owner's name without looking the events up, so the two endings must match the
// suffixes RenameOwner uses in recordrename.cpp.
std::string SystemEvents(std::string_view owner)
{
    const std::string name = GbkCodec::toUtf8(owner);
    return "系统事件“" + name + "进入剧情”和“" + name + "退出剧情”";
}

// The ending for no effects can appear only for a place or an event, since Role and Group always
// add the phrase about system events.
std::string Sentence(const std::string& head, const std::vector<std::string>& parts)
{
    std::string text = head;
    if (parts.empty())
        return text + "它不关联其他内容。";
    text += "同时将：";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? "；" : "") + parts[i];
    return text + "。";
}

} // namespace

std::string RemovalImpact::Space(const StoryData& data, int index)
{
    if (index < 0 || index >= data.spaceCount)
        return {};
    const std::string_view name = data.spaces[index].name.view();
    std::vector<std::string> groups;
    for (int g = 0; g < data.groupCount; ++g)
        if (data.groups[g].hq.view() == name)
            groups.push_back(Utf8(data.groups[g].name));
    std::vector<std::string> events;
    // Events of both kinds are searched here, unlike in ParticipatedEvents, so a system event set
    // in this place is listed too.
    for (int e = 0; e < data.eventCount; ++e)
        if (data.events[e].place.view() == name)
            events.push_back(Utf8(data.events[e].name));
    std::vector<std::string> parts;
    if (!groups.empty())
        parts.push_back("清空组织" + List(groups) + "的总部");
    if (!events.empty())
        parts.push_back("清空事件" + List(events) + "的地点");
    return Sentence("确定删除地点“" + Utf8(data.spaces[index].name) + "”吗？", parts);
}

std::string RemovalImpact::Role(const StoryData& data, int index)
{
    if (index < 0 || index >= data.roleCount)
        return {};
    const std::string_view name = data.roles[index].name.view();
    std::vector<std::string> groups;
    for (int g = 0; g < data.groupCount; ++g)
        for (int m = 0; m < data.groups[g].memberCount && m < kMaxMembers; ++m)
            if (data.groups[g].members[m].view() == name)
                groups.push_back(Utf8(data.groups[g].name));
    const std::vector<std::string> events = ParticipatedEvents(data, name);
    std::vector<std::string> parts;
    if (!groups.empty())
        parts.push_back("退出组织" + List(groups));
    if (!events.empty())
        parts.push_back("不再参与事件" + List(events));
    // Added without a condition, so even a person in no organisation or event gets a list of
    // effects.
    parts.push_back("删除" + SystemEvents(name));
    return Sentence("确定删除人物“" + Utf8(data.roles[index].name) + "”吗？", parts);
}

std::string RemovalImpact::Group(const StoryData& data, int index)
{
    if (index < 0 || index >= data.groupCount)
        return {};
    const StoryGroup& group = data.groups[index];
    std::vector<std::string> parts;
    // Members are counted, not named: three of them give "解除3名成员的成员关系".
    if (group.memberCount > 0)
        parts.push_back("解除" + std::to_string(group.memberCount) + "名成员的成员关系");
    const std::vector<std::string> events = ParticipatedEvents(data, group.name.view());
    if (!events.empty())
        parts.push_back("不再参与事件" + List(events));
    parts.push_back("删除" + SystemEvents(group.name.view()));
    return Sentence("确定删除组织“" + Utf8(group.name) + "”吗？", parts);
}

// Finds the event by name, not by index, and describes the first custom event that matches. The
// result is empty when there is none, also when only a system event has that name.
std::string RemovalImpact::Event(const StoryData& data, const std::string& name)
{
    for (int e = 0; e < data.eventCount; ++e) {
        const StoryEvent& event = data.events[e];
        if (event.kind == kEventSystem || event.name.view() != name)
            continue;
        std::vector<std::string> parts;
        // Without participants parts stays empty, and Sentence says that the event is linked to
        // nothing else.
        if (event.memberCount > 0)
            parts.push_back("解除" + std::to_string(event.memberCount) + "个参与者的参与关系");
        return Sentence("确定删除事件“" + Utf8(event.name) + "”吗？", parts);
    }
    return {};
}
