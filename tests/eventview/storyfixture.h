/*
 * Builds a StoryData in memory for tests: roles, groups and events are appended at the slot given
 * by the matching count, with names converted from UTF-8 to GBK first. Add the records before
 * calling setPeriod, because that is the step that rebuilds the selection from the story; a record
 * added later is missing from it until setPeriod runs again.
 */
#pragma once

#include "panel/core/compositeselection.h"
#include "story/gbkcodec.h"
#include "story/storydata.h"

#include <initializer_list>
#include <memory>
#include <string>

// A story built in memory, record by record, with its composite selection rebuilt by the panel
// core. Names are given in UTF-8; dates as year, month, day.
class StoryFixture {
public:
    struct Date {
        int year;
        int month;
        int day;
        DayTime value() const { return DayTime::FromFields(year, month, day); }
    };

    StoryFixture()
        : story(std::make_unique<StoryData>())
        , selection(std::make_unique<CompositeSelection>())
    {
        story->title.assign(gbk("长河"));
    }

    static std::string gbk(const std::string& utf8)
    {
        std::string bytes;
        GbkCodec::fromUtf8(utf8, bytes);
        return bytes;
    }

    // Returns the index of the new role, the count before it is raised: 0 for the first, 1 for the
    // second.
    int addPerson(const std::string& name, Date from, Date to)
    {
        StoryRole& role = story->roles[story->roleCount];
        role.name.assign(gbk(name));
        role.life.Format(from.value(), to.value());
        return story->roleCount++;
    }

    int addGroup(const std::string& name, Date from, Date to)
    {
        StoryGroup& group = story->groups[story->groupCount];
        group.name.assign(gbk(name));
        group.life.Format(from.value(), to.value());
        return story->groupCount++;
    }

    int addEvent(
        const std::string& name, Date from, Date to, std::initializer_list<std::string> members)
    {
        StoryEvent& event = story->events[story->eventCount];
        event.kind = kEventCustom;
        event.name.assign(gbk(name));
        event.span.Format(from.value(), to.value());
        // Members are stored as GBK names, not as the indexes addPerson returns.
        for (const std::string& member : members)
            event.members[event.memberCount++].assign(gbk(member));
        return story->eventCount++;
    }

    // Sets the period (and the story's span to it) and rebuilds the selection.
    void setPeriod(Date from, Date to) { setPeriod(from.value(), to.value()); }
    void setPeriod(const DayTime& from, const DayTime& to)
    {
        // Both spans must be set before the rebuild, which works from them.
        story->span.Format(from, to);
        selection->periodSpan.Format(from, to);
        selection->RebuildSelection(*story);
    }

    std::unique_ptr<StoryData> story;
    std::unique_ptr<CompositeSelection> selection;
};
