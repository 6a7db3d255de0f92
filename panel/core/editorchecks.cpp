#include "panel/core/editorchecks.h"

PageMessage EditorChecks::AddSpace(std::string_view, std::string_view) { return PageMessage::None; }
PageMessage EditorChecks::DeleteSpace(int) { return PageMessage::None; }
PageMessage EditorChecks::SaveSpace(int, std::string_view, std::string_view) { return PageMessage::None; }
PageMessage EditorChecks::AddRole(const RoleFields&) { return PageMessage::None; }
PageMessage EditorChecks::DeleteRole(int) { return PageMessage::None; }
PageMessage EditorChecks::SaveRole(int, const RoleFields&) { return PageMessage::None; }
PageMessage EditorChecks::AddGroup(const GroupFields&) { return PageMessage::None; }
PageMessage EditorChecks::DeleteGroup(int) { return PageMessage::None; }
PageMessage EditorChecks::SaveGroup(int, const GroupFields&) { return PageMessage::None; }
PageMessage EditorChecks::AddEvent(const EventFields&) { return PageMessage::None; }
PageMessage EditorChecks::DeleteEvent(std::string_view) { return PageMessage::None; }
PageMessage EditorChecks::SaveEvent(std::string_view, const EventFields&) { return PageMessage::None; }
PageMessage EditorChecks::SaveTimes(int, int, const DayTime&, const DayTime&) { return PageMessage::None; }
int64_t EditorChecks::ParseNumberText(std::string_view) { return 0; }
