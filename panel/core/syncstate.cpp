/*
 * Stores what one story and one remote last had in common, plus a list of push tags, in a folder
 * whose name is derived from both. The same story with another remote therefore has separate
 * state. The constructor only computes that folder; Save and SetPending create it when there is
 * something to write.
 */
#include "panel/core/syncstate.h"

#include <filesystem>
#include <sstream>

#include "panel/core/contenthash.h"
#include "panel/core/syncfiles.h"

namespace fs = std::filesystem;
using nlohmann::json;

SyncState::SyncState(
    const std::string& userFolder, const std::string& storyPath, const std::string& remote)
{
    std::error_code error;
    // The line break separates path from remote in the hashed text, and the first 32 characters of
    // the hash become the folder name.
    const fs::path absolute = fs::absolute(storyPath, error);
    m_folder = userFolder + "/sync/"
        + ContentHash::Of(absolute.lexically_normal().string() + "\n" + remote).substr(0, 32);
}

bool SyncState::Load(SyncManifest& base, json& baseStory) const
{
    std::string text;
    std::string story;
    std::string error;
    // Both files must be readable. On false base may already be filled, so its content counts only
    // after true.
    if (!SyncFiles::Read(m_folder + "/base.json", text)
        || !SyncFiles::Read(m_folder + "/base-story.json", story)
        || !SyncManifest::FromJson(text, base, error))
        return false;
    baseStory = json::parse(story, nullptr, false);
    return !baseStory.is_discarded();
}

void SyncState::Save(const SyncManifest& base, const std::string& storyJson) const
{
    std::error_code error;
    fs::create_directories(m_folder, error);
    fs::permissions(fs::path(m_folder).parent_path(), fs::perms::owner_all, error);
    // base.json goes last: if a first save stops between the two writes, it is absent and Load
    // returns false.
    SyncFiles::WriteWhole(m_folder + "/base-story.json", storyJson);
    SyncFiles::WriteWhole(m_folder + "/base.json", base.ToJson());
}

void SyncState::NotePending(const std::string& tag) const
{
    std::vector<std::string> tags = Pending();
    tags.push_back(tag);
    SetPending(tags);
}

void SyncState::SetPending(const std::vector<std::string>& tags) const
{
    std::error_code error;
    if (tags.empty()) {
        // No file and no tags are the same state, since Pending returns an empty list when the
        // read fails.
        fs::remove(m_folder + "/pending", error);
        return;
    }
    std::string lines;
    // One tag per line, so a tag must not contain a line break.
    for (const std::string& line : tags)
        lines += line + "\n";
    fs::create_directories(m_folder, error);
    SyncFiles::WriteWhole(m_folder + "/pending", lines);
}

std::vector<std::string> SyncState::Pending() const
{
    std::string text;
    std::vector<std::string> tags;
    if (!SyncFiles::Read(m_folder + "/pending", text))
        return tags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            tags.push_back(line);
    return tags;
}
