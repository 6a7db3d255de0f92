#pragma once

#include <string>

// The remote each story is synced with from the window. The user names it once per story (or
// a place for all stories with "/config/sync/remote"); it is kept in the user folder, in
// "sync/remotes.json" (the story's absolute path -> the remote), beside the sync state, since
// config.txt is the user's own file and the program never rewrites it.
class SyncRemotes {
public:
    explicit SyncRemotes(std::string userFolder);

    // The story's remote: the one remembered for it, else a folder named after the story file
    // in "/config/sync/remote" (stories never share a folder: each would merge into the
    // other), else "".
    std::string Of(const std::string& storyPath) const;
    // Remembers remote for the story ("" forgets it). False with a reason when the file could
    // not be written; the old list then stays as it was.
    bool Remember(const std::string& storyPath, const std::string& remote, std::string& error);

    // "/config/sync/auto" is "true": sync when a story is opened and when the window closes.
    static bool Automatic();
    // "/config/sync/machine": this machine's name in manifests and reports ("": its own id).
    static std::string Machine();

private:
    std::string Key(const std::string& storyPath) const;
    std::string FilePath() const { return m_userFolder + "/sync/remotes.json"; }

    std::string m_userFolder;
};
