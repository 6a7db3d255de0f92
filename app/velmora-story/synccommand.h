#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// velmora-story sync FILE REMOTE: the story in step with a remote that rclone reaches; a FILE
// that does not exist yet is fetched. Exit 0 in step, 1 refused, 3 merged with conflicts (each
// named on standard output).
class SyncCommand {
public:
    explicit SyncCommand(std::ostream& out);
    int Run(const std::vector<std::string>& words);
    static const char* Usage();

private:
    std::ostream& m_out;
};
