#pragma once

#include <cstdint>
#include <string_view>

#include "panel/core/pagemessage.h"
#include "story/storymodel.h"

// The add, delete and save buttons of the place, people, organisation, event and time pages
// without their widgets: each operation takes the page's field values (GBK texts), runs the
// page's checks in the page's order and returns the message to show, or PageMessage::None when
// the block was changed or the page refuses without a message (Changed() tells the two apart).
// After a change the page saves the story (SaveAll) and, except for places, refreshes the
// composite view.
class EditorChecks {
public:
    explicit EditorChecks(StoryData& data)
        : m_data(data)
        , m_model(data)
    {
    }

    // Each returns None on success. AddSpace also returns None, changing nothing, for a name
    // that exists (the page stays silent); use Changed() to tell the two apart.
    PageMessage AddSpace(std::string_view name, std::string_view desc);
    PageMessage DeleteSpace(int selectedIndex);
    PageMessage SaveSpace(int selectedIndex, std::string_view name, std::string_view desc);

    PageMessage AddRole(const RoleFields& fields);
    PageMessage DeleteRole(int selectedIndex);
    PageMessage SaveRole(int selectedIndex, const RoleFields& fields);

    PageMessage AddGroup(const GroupFields& fields);
    PageMessage DeleteGroup(int selectedIndex);
    PageMessage SaveGroup(int selectedIndex, const GroupFields& fields);

    // selectedName: the text of the selected list item, empty when none. DeleteEvent and
    // SaveEvent return None, changing nothing, when no event has the name (the page stays
    // silent).
    PageMessage AddEvent(const EventFields& fields);
    PageMessage DeleteEvent(std::string_view selectedName);
    PageMessage SaveEvent(std::string_view selectedName, const EventFields& fields);

    // The time page's save: part -1 when nothing (or the root) is selected, chapter -1 for the
    // part itself.
    PageMessage SaveTimes(int part, int chapter, const DayTime& start, const DayTime& end);

    // True when the last operation changed the block (and the story must be saved).
    bool Changed() const { return m_changed; }

    // The number in an ability or wealth field, read like C atoll (leading blanks, a sign, the
    // digits up to the first other character; "12abc" is 12, "abc" 0), clamped to the int64 range.
    static int64_t ParseNumberText(std::string_view text);

private:
    PageMessage Finish(ModelResult result, PageMessage message);

    StoryData& m_data;
    StoryModel m_model;
    bool m_changed = false;
};
