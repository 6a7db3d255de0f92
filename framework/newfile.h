#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace Tovask {

// Files the program makes beside a user's file (upgrade copies, temporary files, backups,
// history): always created new, never written through a link or over a name in the way, which
// would let whoever planted that name choose what the program overwrites. The user's umask
// applies to every mode.
class NewFile {
public:
    // Creates path as a new file (O_CREAT | O_EXCL | O_NOFOLLOW) opened for writing. The
    // descriptor, or -1 with errno set (EEXIST when any name, a link included, is in the way).
    static int Create(const std::string& path, mode_t mode = 0666);
    // Writes bytes to path, which must not exist, and syncs it. False, with nothing left
    // behind, when it cannot.
    static bool Write(const std::string& path, std::string_view bytes, mode_t mode = 0666);
    // Copies the file at from into the new file to and syncs it. False, with to removed.
    static bool Copy(const std::string& from, const std::string& to, mode_t mode = 0666);
    // Replaces path with bytes through a temporary file in the same folder and a rename, which
    // replaces a link at path itself, never its target. False, with path unchanged.
    static bool Replace(const std::string& path, std::string_view bytes, mode_t mode = 0666);
    // Renames from to to only when no name is at to. False otherwise.
    static bool RenameNew(const std::string& from, const std::string& to);
    // Writes every byte to fd, again after an interruption or a short write. 0, or the errno
    // of the failure (ENOSPC for a write that took nothing).
    static int WriteAll(int fd, std::string_view bytes);
    // The process's umask, read without changing it.
    static mode_t Umask();
};

} // namespace Tovask
