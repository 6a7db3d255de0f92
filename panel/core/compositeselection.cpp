/*
 * Walks the story's events once and builds parallel tables for those that overlap the period: row
 * n of the role or group index says who it is, and row n of the matching event lists holds their
 * events. Rows are handed out at first appearance, with lookup tables leading from a person's or
 * organisation's index back to its row. Setting the period and rebuilding are separate steps, in
 * that order.
 */
#include "panel/core/compositeselection.h"

#include <vector>

#include "story/nameindex.h"

namespace {

// A full row drops further events silently, so index is never written past kMaxEvents.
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

    // People and organisations share one set of names seen; a name's row is kept with it.
    const NameIndex names(story);
    std::vector<char> seen(names.Size(), 0);
    std::vector<int> rowOfRole(kMaxRoles, -1), rowOfGroup(kMaxGroups, -1);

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
            const NameIndex::Entry* entry = names.Find(event.members[m]);
            if (!entry)
                continue; // names no person and no organisation
            if (entry->role >= 0) {
                if (!seen[entry->slot]) {
                    seen[entry->slot] = 1;
                    rowOfRole[entry->role] = roleCount;
                    roleIndex[roleCount] = entry->role;
                    roleEvents[roleCount].count = 0;
                    Append(roleEvents[roleCount], i);
                    ++roleCount;
                    // A name that is both a person and an organisation gets a row as a person
                    // only: seen is now set, so its later mentions find rowOfGroup still -1 and
                    // add nothing there.
                    continue;
                }
                if (rowOfRole[entry->role] >= 0)
                    Append(roleEvents[rowOfRole[entry->role]], i);
            }
            if (entry->group >= 0) {
                if (!seen[entry->slot]) {
                    seen[entry->slot] = 1;
                    rowOfGroup[entry->group] = groupCount;
                    groupIndex[groupCount] = entry->group;
                    groupEvents[groupCount].count = 0;
                    Append(groupEvents[groupCount], i);
                    ++groupCount;
                } else if (rowOfGroup[entry->group] >= 0) {
                    Append(groupEvents[rowOfGroup[entry->group]], i);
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
