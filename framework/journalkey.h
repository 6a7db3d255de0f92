#pragma once

#include <cstddef>
#include <string>

namespace Tovask {

// The secret with which this user's program signs the journals it makes (JournalTrust): 32
// random bytes in "journal.key" in the user folder, made on first use and readable by the user
// alone. A journal folder that arrives from elsewhere cannot carry a valid signature without it.
class JournalKey {
public:
    static constexpr std::size_t kBytes = 32;

    static std::string Path();
    // Reads the key, making it (and the user folder) when there is none. 0, or 1 with reason
    // (for the user) when it cannot be made or read, or when the file is not a regular file of
    // this user that no one else may read or write: such a key may be known to others.
    static int Get(std::string& key, std::string& reason);
};

} // namespace Tovask
