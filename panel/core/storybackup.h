#pragma once

#include <ctime>
#include <string>
#include <vector>

// Verified copies of a story file: "NAME-YYYYMMDD-HHMMSS.db" in a backup folder, by default
// "$VELMORA_HOME/backups". A copy is written record by record from one consistent read of the
// story (through the database device, so a story open with its journal copies as committed), as
// a plain Berkeley DB file that opens without any journal; it is verified before it gets its
// name, and an existing file is never replaced.
class StoryBackup {
public:
    // $VELMORA_HOME, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
    static std::string UserFolder();
    static std::string DefaultFolder() { return UserFolder() + "/backups"; }
    // Backups kept per story: Settings::backups (at least 1, else 10).
    static int ConfiguredKeep();

    // Copies the story at storyPath into folder (created when missing) and then keeps only the
    // newest `keep` backups of that story there (keep < 1: all). made is the new file's path.
    // 0, or -1 with a reason in error (nothing is left behind then).
    static int Make(const std::string& storyPath, const std::string& folder, int keep,
        std::string& made, std::string& error, std::time_t when = std::time(nullptr));

    // The backups of the story named NAME ("NAME.db" or a path to it) in folder, oldest first.
    static std::vector<std::string> List(const std::string& folder, const std::string& storyPath);
    // 0 when the file passes the library's verification and holds a story header.
    static int Verify(const std::string& path, std::string& error);
    // "NAME" of "/some/where/NAME.db".
    static std::string StoryName(const std::string& storyPath);
    // The local time of when as a backup names it: "YYYYMMDD-HHMMSS".
    static std::string Stamp(std::time_t when);
};
