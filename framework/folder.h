#pragma once

#include <string>

namespace Tovask {

// The folder a file is listed in, and making that listing reach the disk.
class Folder {
public:
    // The folder part of path: "." for a bare name, "/" for a name at the root.
    static std::string Of(const std::string& path);
    // Syncs the folder, so that a file just made or renamed in it stays after a crash. 0 when
    // synced, else -1 (the folder cannot be opened) or the result of the sync.
    static int Sync(const std::string& folder);
};

} // namespace Tovask
