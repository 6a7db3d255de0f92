/*
 * Creates, fills and renames files without writing through a name already in use. Write and Copy
 * fill the file Create makes and unlink it on failure, while Replace completes and syncs a
 * temporary file before the rename, so readers of the path find either the old content or the new.
 */
#include "framework/newfile.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovask {

namespace {

// Syncs and closes fd; false when either fails.
bool Finish(int fd)
{
    const bool synced = ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

int NewFile::WriteAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        // If a write takes 4 of 10 bytes, the next one starts at offset 4 with 6 left.
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

mode_t NewFile::Umask()
{
    // umask() reports the mask only by setting another one, which other threads creating files
    // would meanwhile see.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "Umask:") {
            unsigned value = 022;
            status >> std::oct >> value;
            return static_cast<mode_t>(value);
        }
    }
    return 022;
}

int NewFile::Create(const std::string& path, mode_t mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool NewFile::Write(const std::string& path, std::string_view bytes, mode_t mode)
{
    const int fd = Create(path, mode);
    if (fd < 0)
        return false;
    if (WriteAll(fd, bytes) != 0 || !Finish(fd)) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool NewFile::Copy(const std::string& from, const std::string& to, mode_t mode)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = Create(to, mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // End of file (0) and a read error (-1) both stop here, before a negative count could be
        // cast to size_t.
        if (n <= 0
            || !(ok = WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n))) == 0))
            break;
    }
    ::close(in);
    // Finish goes first so that out is closed even when copying already failed.
    ok = Finish(out) && ok;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool NewFile::Replace(const std::string& path, std::string_view bytes, mode_t mode)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file 0600; give it the mode the user's umask allows.
    bool ok = ::fchmod(fd, mode & ~Umask()) == 0 && WriteAll(fd, bytes) == 0;
    ok = Finish(fd) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool NewFile::RenameNew(const std::string& from, const std::string& to)
{
    // The kernel tests and renames in one step, so no name can appear in between.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace Tovask
