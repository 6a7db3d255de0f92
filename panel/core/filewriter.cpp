/*
 * Puts file contents in place by building them under a temporary name first, and makes the folders
 * such files live in. In Replace each step runs only while failure is 0, so the first error is the
 * one reported and rename is reached only with bytes that were written, synced and closed. The
 * folder helpers stand alone and keep no state.
 */
#include "panel/core/filewriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/folder.h"
#include "framework/newfile.h"
#include "framework/systemreason.h"

bool FileWriter::Replace(const std::string& path, std::string_view bytes, std::string& error)
{
    // The temporary name lies in the target's own folder because rename cannot cross file systems;
    // mkstemp fills in the six X's in place.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "无法在 " + path + " 旁边创建文件：" + Tovask::SystemReason(errno);
        return false;
    }
    // mkstemp makes the file 0600; the file gets what the user's umask gives a new one.
    ::fchmod(fd, 0666 & ~Tovask::NewFile::Umask());
    int failure = Tovask::NewFile::WriteAll(fd, bytes);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // close stands first in the condition so that the descriptor is released even after a failed
    // write, while an earlier errno is kept.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && std::rename(temp.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        error = "无法写入 " + path + "：" + Tovask::SystemReason(failure);
        return false;
    }
    // The rename changes the folder, not the file, so the folder needs its own sync to survive a
    // power cut.
    Tovask::Folder::Sync(Tovask::Folder::Of(path));
    return true;
}

std::string FileWriter::MakeTempFolder(const std::string& parent)
{
    std::string pattern = parent + "/.velmora-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

bool FileWriter::MakeFolders(const std::string& path, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code code;
    fs::path built;
    for (const fs::path& part : fs::path(path)) {
        built /= part;
        // For "/a/b/" the parts are "/", "a", "b" and an empty one; the root and the empty part
        // need no folder.
        if (part.empty() || part == "/")
            continue;
        struct stat info;
        if (::lstat(built.c_str(), &info) == 0) {
            // lstat reports the link itself, so a link that leads to a folder needs the second
            // test to pass.
            if (S_ISDIR(info.st_mode) || (S_ISLNK(info.st_mode) && fs::is_directory(built, code)))
                continue;
            error = built.string() + " 不是文件夹";
            return false;
        }
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "无法创建文件夹 " + built.string() + "：" + Tovask::SystemReason(errno);
            return false;
        }
    }
    return true;
}
