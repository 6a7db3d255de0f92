#pragma once

#include <string>

// The sync's own small files in the user folder, and the random names it gives.
class SyncFiles {
public:
    // bytes random bytes as lower-case hex.
    static std::string RandomHex(int bytes);
    // The whole file; false when it cannot be read.
    static bool Read(const std::string& path, std::string& content);
    // Written beside, synced and renamed over: the old file or the new one, never half of
    // either. Throws SyncRefusal when it cannot be written.
    static void WriteWhole(const std::string& path, const std::string& content);
};
