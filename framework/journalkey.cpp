/*
 * Hands out the user's signing key and creates it on first demand. Get opens the key file and,
 * only when there is none, has MakeKey build one and opens again, so a key just made passes the
 * same checks as an old one. Those checks run on the open descriptor, not the path, so the file
 * examined is the file read.
 */
#include "framework/journalkey.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/userfolder/userfolderpath.h"
#include "framework/folder.h"
#include "framework/newfile.h"

namespace Tovask {

namespace {

constexpr const char* kFileName = "journal.key";

bool RandomBytes(char* buffer, std::size_t size)
{
    // getrandom may be interrupted or deliver fewer bytes than asked, so the loop goes on with the
    // remainder.
    while (size > 0) {
        const ssize_t n = ::getrandom(buffer, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a new key into a temporary file and links it to path, so that a reader never sees half
// a key and two programs starting together agree on the one that was linked first.
bool MakeKey(const std::string& folder, const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        ::chmod(folder.c_str(), 0700);
    }
    // In the same folder as the target, because a hard link cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    char key[JournalKey::kBytes];
    bool written = ::fchmod(fd, 0600) == 0 && RandomBytes(key, sizeof key)
        && NewFile::WriteAll(fd, std::string_view(key, sizeof key)) == 0 && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // EEXIST counts as success: another program linked its key first, and Get then reads that one.
    const bool linked
        = written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    Folder::Sync(folder);
    return linked;
}

} // namespace

std::string JournalKey::Path()
{
    return UserFolderPath::get() + "/" + kFileName;
}

int JournalKey::Get(std::string& key, std::string& reason)
{
    key.clear();
    const std::string folder = UserFolderPath::get();
    const std::string path = Path();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && MakeKey(folder, path))
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = "无法读取或建立日志的密钥文件 " + path;
        return 1;
    }
    struct stat info;
    // Any permission bit for group or others refuses the file: 0640 & 077 leaves 040, while 0600
    // leaves 0.
    const bool sound = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0
        && info.st_size == static_cast<off_t>(kBytes);
    std::string bytes(kBytes, '\0');
    const bool read = sound && ::pread(fd, bytes.data(), kBytes, 0) == static_cast<ssize_t>(kBytes);
    ::close(fd);
    if (!sound) {
        reason = "日志的密钥文件 " + path
            + " 不可信：它必须是当前用户的普通文件，只有当前用户可以读写（权限 0600），长 32 "
              "字节";
        return 1;
    }
    if (!read) {
        reason = "无法读取日志的密钥文件 " + path;
        return 1;
    }
    // The caller's key stays empty on every failure path, since it is filled only here.
    key = bytes;
    return 0;
}

} // namespace Tovask
