#pragma once

#include <string>
#include <vector>

namespace Tovask {

// What recovery would do with a journal folder, found out without doing it: the folder's files
// are listed and the log's records are read with the library's log cursor, none applied.
// Recovery replays every record a log holds, file operations too (writing, creating, renaming
// or removing any file the user may touch, by absolute or relative name) and file registrations
// (opening other databases of the user): a log is fit for replay only when it asks for nothing
// but what the program's own saves write.
class JournalLog {
public:
    // 0 when home holds only log files, the library's region files and the proof file, and
    // every record of the log is a transaction, checkpoint, B-tree or overflow page record or a
    // registration of a file named in files (names inside the data folder); 1 with reason (for
    // the log) otherwise. A DB_CONFIG file is refused: the library would read it at open.
    static int Check(
        const std::string& home, const std::vector<std::string>& files, std::string& reason);
    // True when home holds no file at all.
    static bool Empty(const std::string& home);
};

} // namespace Tovask
