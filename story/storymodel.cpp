#include "story/storymodel.h"

ModelResult StoryModel::AddSpace(std::string_view, std::string_view) { return ModelResult::Full; }
ModelResult StoryModel::UpdateSpace(int, std::string_view, std::string_view) { return ModelResult::NotSelected; }
ModelResult StoryModel::RemoveSpace(int) { return ModelResult::NotSelected; }
ModelResult StoryModel::AddRole(const RoleFields&) { return ModelResult::Full; }
ModelResult StoryModel::UpdateRole(int, const RoleFields&) { return ModelResult::NotSelected; }
ModelResult StoryModel::RemoveRole(int) { return ModelResult::NotSelected; }
ModelResult StoryModel::AddGroup(const GroupFields&) { return ModelResult::Full; }
ModelResult StoryModel::UpdateGroup(int, const GroupFields&) { return ModelResult::NotSelected; }
ModelResult StoryModel::RemoveGroup(int) { return ModelResult::NotSelected; }
ModelResult StoryModel::AddEvent(const EventFields&) { return ModelResult::Full; }
ModelResult StoryModel::UpdateEvent(std::string_view, const EventFields&) { return ModelResult::NotSelected; }
ModelResult StoryModel::RemoveEvent(std::string_view) { return ModelResult::NotSelected; }
bool StoryModel::RenamePart(int, std::string_view) { return false; }
bool StoryModel::RenameChapter(int, int, std::string_view) { return false; }
int StoryModel::FindSpace(std::string_view) const { return -1; }
int StoryModel::FindRole(std::string_view) const { return -1; }
int StoryModel::FindGroup(std::string_view) const { return -1; }
int StoryModel::FindEvent(std::string_view) const { return -1; }
