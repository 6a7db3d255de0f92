#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "panel/core/sessionresult.h"

class StorySession;

// Stories that could not be saved when the window closed, each kept as a whole story file
// (block and every chapter text) in the user folder, "recovery/NAME-YYYYMMDD-HHMMSS.db", until
// the next start has offered it (then "….offered.db", where it stays for the user).
class RecoveryCopy {
public:
    // "$VELMORA_HOME/recovery" (see StoryBackup::UserFolder).
    static std::string Folder();
    // Writes the session's story as a new copy; the session works on the copy from then on.
    // made: its path. The result is the save's (Failed with the reason when even this failed).
    static SessionResult Keep(
        StorySession& session, std::string& made, std::time_t when = std::time(nullptr));
    // The copies no start has offered yet, oldest first.
    static std::vector<std::string> Pending();
    // Marks a copy as offered; its path from then on.
    static std::string MarkOffered(const std::string& path);
};
