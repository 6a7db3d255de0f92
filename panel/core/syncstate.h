#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "panel/core/syncmanifest.h"

// The state of one story with one remote, in the user folder ("sync/"): the last generation
// both shared, and the pushes of this machine that may have left temporary objects.
class SyncState {
public:
    SyncState(
        const std::string& userFolder, const std::string& storyPath, const std::string& remote);

    bool Load(SyncManifest& base, nlohmann::json& baseStory) const;

    void Save(const SyncManifest& base, const std::string& storyJson) const;

    // The tag of a push about to send: a push killed before it ends leaves temporary objects
    // of that tag behind, and the next sync of this machine removes them.
    void NotePending(const std::string& tag) const;
    void SetPending(const std::vector<std::string>& tags) const;
    std::vector<std::string> Pending() const;

private:
    std::string m_folder;
};
