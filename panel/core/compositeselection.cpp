#include "panel/core/compositeselection.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

void Append(EventList& row, int event)
{
    if (row.count < kMaxEvents)
        row.index[row.count++] = event;
}

} // namespace

void CompositeSelection::RebuildSelection(const StoryData& story)
{
    DayTime p0, p1;
    periodSpan.Parse(p0, p1);
    eventCount = roleCount = groupCount = 0;

    // The first record of each name, and the row of each record, instead of linear scans.
    std::unordered_map<std::string_view, int> roleByName, groupByName;
    for (int i = 0; i < story.roleCount; ++i)
        roleByName.emplace(story.roles[i].name.view(), i);
    for (int i = 0; i < story.groupCount; ++i)
        groupByName.emplace(story.groups[i].name.view(), i);
    std::vector<int> rowOfRole(kMaxRoles, -1), rowOfGroup(kMaxGroups, -1);
    std::unordered_set<std::string_view> seen; // people and organisations share one name set

    for (int i = 0; i < story.eventCount; ++i) {
        const StoryEvent& event = story.events[i];
        if (event.kind == kEventSystem)
            continue;
        DayTime e0, e1;
        event.span.Parse(e0, e1);
        if (!SpanText::Intersect(p0, p1, e0, e1))
            continue;
        eventIndex[eventCount++] = i;

        for (int m = 0; m < event.memberCount; ++m) {
            const std::string_view name = event.members[m].view();
            if (auto role = roleByName.find(name); role != roleByName.end()) {
                if (seen.insert(name).second) {
                    rowOfRole[role->second] = roleCount;
                    roleIndex[roleCount] = role->second;
                    roleEvents[roleCount].count = 0;
                    Append(roleEvents[roleCount], i);
                    ++roleCount;
                    continue;
                }
                if (rowOfRole[role->second] >= 0)
                    Append(roleEvents[rowOfRole[role->second]], i);
            }
            if (auto group = groupByName.find(name); group != groupByName.end()) {
                if (seen.insert(name).second) {
                    rowOfGroup[group->second] = groupCount;
                    groupIndex[groupCount] = group->second;
                    groupEvents[groupCount].count = 0;
                    Append(groupEvents[groupCount], i);
                    ++groupCount;
                } else if (rowOfGroup[group->second] >= 0) {
                    Append(groupEvents[rowOfGroup[group->second]], i);
                }
            }
        }
    }
}

void CompositeSelection::SetPeriodClamped(const StoryData& story, DayTime from, DayTime to)
{
    DayTime s0, s1;
    story.span.Parse(s0, s1);
    if (from < s0)
        from = s0;
    if (to > s1)
        to = s1;
    periodSpan.Format(from, to);
}
