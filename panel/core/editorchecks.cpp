/*
 * Runs the add, delete and save operations of the editor pages and turns their result codes into
 * the message a page shows. A model operation hands its arguments on unchanged, maps the
 * ModelResult through the function for that kind of item, and passes both to Finish, which records
 * whether the data changed. SaveTimes goes to TimeAllocation instead and sets that flag itself.
 * Each operation overwrites the flag, so Changed() has to be read before the next one runs.
 * ParseNumberText stands apart and touches none of this state.
 */
#include "panel/core/editorchecks.h"

#include <cctype>
#include <limits>

#include "story/timeallocation.h"

namespace {

// The saving flag matters for NotSelected alone, where saving and deleting have different
// messages; AddSpace passes false as DeleteSpace does. Ok also lands in the default case, so None
// from here does not mean success: Finish decides that from the result itself.
PageMessage SpaceMessage(ModelResult result, bool saving)
{
    switch (result) {
    case ModelResult::EmptyName:
        return PageMessage::SpaceNameEmpty;
    case ModelResult::Full:
        return PageMessage::SpaceFull;
    case ModelResult::NotSelected:
        return saving ? PageMessage::SpaceSaveNoSel : PageMessage::SpaceDeleteNoSel;
    case ModelResult::NameChanged:
        return PageMessage::SpaceNameChanged;
    default:
        return PageMessage::None; // a name that exists: the page stays silent
    }
}

// Unlike SpaceMessage, this gives a name already in use a message. A result without a case here
// comes out as None, so a new ModelResult that role operations can return needs its own case, or
// the page shows nothing.
PageMessage RoleMessage(ModelResult result, bool saving)
{
    switch (result) {
    case ModelResult::EmptyName:
        return PageMessage::RoleNameEmpty;
    case ModelResult::NameExists:
        return PageMessage::RoleNameExists;
    case ModelResult::NameIsGroup:
        return PageMessage::RoleNameIsGroup;
    case ModelResult::NameTooLong:
        return PageMessage::RoleNameTooLong;
    case ModelResult::Full:
        return PageMessage::RoleFull;
    case ModelResult::NotSelected:
        return saving ? PageMessage::RoleSaveNoSel : PageMessage::RoleDeleteNoSel;
    case ModelResult::NameChanged:
        return PageMessage::RoleNameChanged;
    default:
        return PageMessage::None;
    }
}

// NoSuchPlace maps to a message shared with EventMessage, so changing that message affects both
// pages.
PageMessage GroupMessage(ModelResult result, bool saving)
{
    switch (result) {
    case ModelResult::EmptyName:
        return PageMessage::GroupNameEmpty;
    case ModelResult::NameExists:
        return PageMessage::GroupNameExists;
    case ModelResult::NameIsRole:
        return PageMessage::GroupNameIsRole;
    case ModelResult::NameTooLong:
        return PageMessage::GroupNameTooLong;
    case ModelResult::NoSuchPlace:
        return PageMessage::NoSuchPlace;
    case ModelResult::Full:
        return PageMessage::GroupFull;
    case ModelResult::NotSelected:
        return saving ? PageMessage::GroupSaveNoSel : PageMessage::GroupDeleteNoSel;
    case ModelResult::NameChanged:
        return PageMessage::GroupNameChanged;
    case ModelResult::TooManyMembers:
        return PageMessage::GroupTooManyMembers;
    case ModelResult::UnknownMember:
        return PageMessage::GroupUnknownMember;
    case ModelResult::DuplicateMember:
        return PageMessage::GroupDuplicateMember;
    default:
        return PageMessage::None;
    }
}

PageMessage EventMessage(ModelResult result, bool saving)
{
    switch (result) {
    case ModelResult::EmptyName:
        return PageMessage::EventNameEmpty;
    case ModelResult::NameExists:
        return PageMessage::EventNameExists;
    case ModelResult::NoSuchPlace:
        return PageMessage::NoSuchPlace;
    case ModelResult::Full:
        return PageMessage::EventFull;
    case ModelResult::NotSelected:
        return saving ? PageMessage::EventSaveNoSel : PageMessage::EventDeleteNoSel;
    case ModelResult::NameChanged:
        return PageMessage::EventNameChanged;
    case ModelResult::SystemEvent:
        return PageMessage::EventIsSystem;
    case ModelResult::TooManyMembers:
        return PageMessage::EventTooManyMembers;
    case ModelResult::UnknownMember:
        return PageMessage::EventUnknownMember;
    case ModelResult::DuplicateMember:
        return PageMessage::EventDuplicateMember;
    default:
        return PageMessage::None; // no event of that name: nothing happens
    }
}

} // namespace

// Takes the result beside the message because None alone is ambiguous. NameExists from AddSpace
// gives None with the flag false, while from AddRole it gives RoleNameExists; Ok gives None with
// the flag true, whatever message was passed.
PageMessage EditorChecks::Finish(ModelResult result, PageMessage message)
{
    m_changed = result == ModelResult::Ok;
    return m_changed ? PageMessage::None : message;
}

PageMessage EditorChecks::AddSpace(std::string_view name, std::string_view desc)
{
    // The result is kept in a variable because it is needed twice; calling the model again for the
    // mapping would repeat the change.
    const ModelResult result = m_model.AddSpace(name, desc);
    return Finish(result, SpaceMessage(result, false));
}

PageMessage EditorChecks::DeleteSpace(int selectedIndex)
{
    const ModelResult result = m_model.RemoveSpace(selectedIndex);
    return Finish(result, SpaceMessage(result, false));
}

PageMessage EditorChecks::SaveSpace(int selectedIndex, std::string_view name, std::string_view desc)
{
    const ModelResult result = m_model.UpdateSpace(selectedIndex, name, desc);
    return Finish(result, SpaceMessage(result, true));
}

PageMessage EditorChecks::AddRole(const RoleFields& fields)
{
    const ModelResult result = m_model.AddRole(fields);
    return Finish(result, RoleMessage(result, false));
}

PageMessage EditorChecks::DeleteRole(int selectedIndex)
{
    const ModelResult result = m_model.RemoveRole(selectedIndex);
    return Finish(result, RoleMessage(result, false));
}

PageMessage EditorChecks::SaveRole(int selectedIndex, const RoleFields& fields)
{
    const ModelResult result = m_model.UpdateRole(selectedIndex, fields);
    return Finish(result, RoleMessage(result, true));
}

PageMessage EditorChecks::AddGroup(const GroupFields& fields)
{
    const ModelResult result = m_model.AddGroup(fields);
    return Finish(result, GroupMessage(result, false));
}

PageMessage EditorChecks::DeleteGroup(int selectedIndex)
{
    const ModelResult result = m_model.RemoveGroup(selectedIndex);
    return Finish(result, GroupMessage(result, false));
}

PageMessage EditorChecks::SaveGroup(int selectedIndex, const GroupFields& fields)
{
    const ModelResult result = m_model.UpdateGroup(selectedIndex, fields);
    return Finish(result, GroupMessage(result, true));
}

PageMessage EditorChecks::AddEvent(const EventFields& fields)
{
    const ModelResult result = m_model.AddEvent(fields);
    return Finish(result, EventMessage(result, false));
}

PageMessage EditorChecks::DeleteEvent(std::string_view selectedName)
{
    const ModelResult result = m_model.RemoveEvent(selectedName);
    return Finish(result, EventMessage(result, false));
}

// Events are found by name, not by list index as the other items are: selectedName picks the event
// and fields holds its new values.
PageMessage EditorChecks::SaveEvent(std::string_view selectedName, const EventFields& fields)
{
    const ModelResult result = m_model.UpdateEvent(selectedName, fields);
    return Finish(result, EventMessage(result, true));
}

// Works on m_data, the same StoryData that m_model was built on. Two refusals have a message; any
// other result returns None, and m_changed tells whether it was Ok.
PageMessage EditorChecks::SaveTimes(int part, int chapter, const DayTime& start, const DayTime& end)
{
    const SaveTimesResult result = TimeAllocation::SaveTimes(m_data, part, chapter, start, end);
    m_changed = result == SaveTimesResult::Ok;
    switch (result) {
    case SaveTimesResult::NothingSelected:
        return PageMessage::TimeNothingSelected;
    case SaveTimesResult::EndBeforeStart:
        return PageMessage::TimeEndBeforeStart;
    default:
        return PageMessage::None;
    }
}

// Each step checks the length first, because a string_view need not end in a terminator. Empty
// text or a sign alone gives 0, and so does "--5", since one sign at most is taken.
int64_t EditorChecks::ParseNumberText(std::string_view text)
{
    std::size_t i = 0;
    // The cast is needed because bytes of GBK text can be negative as char, which isspace and
    // isdigit do not accept.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the int64 minimum is reachable.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. With value at
        // -922337203685477580, the digit 8 passes and gives exactly the minimum; for 9 the bound
        // is -922337203685477579, so value is below it and is clamped.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    // "9223372036854775808" therefore gives 9223372036854775807, the same as any larger positive
    // number.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}
