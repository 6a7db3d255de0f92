/*
 * Secures disk space before a database write starts. Reserve compares the free space with the
 * need, then allocates blocks past the end of the file, and Release punches out what lies there
 * afterwards. Log files take a separate way, through an open function that AllocateLogFiles
 * installs in the library. Only a full disk or quota leads to a refusal; when space cannot be
 * measured or allocated for other reasons, the write may go ahead.
 */
#include "framework/diskroom.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <db.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "framework/folder.h"

namespace Tovask {

namespace {

// Room for the library's own records and the pages a write touches beyond its data.
constexpr std::uint64_t kMargin = 256u << 10;

bool IsLogFile(const char* path)
{
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    // The name is "log." and ten digits, 14 characters in all, such as log.0000000001.
    if (std::strncmp(base, "log.", 4) != 0 || std::strlen(base) != 14)
        return false;
    for (const char* digit = base + 4; *digit; ++digit)
        if (*digit < '0' || *digit > '9')
            return false;
    return true;
}

// The library's open(2): a log file it creates is allocated to its full length at once.
int OpenAllocatingLog(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The third argument is passed only with O_CREAT; reading it otherwise would be undefined.
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const int fd = ::open(path, flags, mode);
    if (fd < 0 || !(flags & O_CREAT) || !IsLogFile(path))
        return fd;
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size != 0)
        return fd;
    // The size stays 0, so the library still sees a new, empty file.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, DiskRoom::kLogFileBytes) == 0)
        return fd;
    // Saved because close and unlink may overwrite errno, which the caller needs.
    const int error = errno;
    // A file system without fallocate keeps the sparse file; a full one gets none.
    if (error != ENOSPC && error != EDQUOT)
        return fd;
    ::close(fd);
    ::unlink(path);
    errno = error;
    return -1;
}

std::string ExistingFolder(const std::string& path)
{
    struct stat info;
    // statvfs needs a path that exists, and a file not made yet will land on its folder's disk.
    return ::stat(path.c_str(), &info) == 0 ? path : Folder::Of(path);
}

} // namespace

void DiskRoom::AllocateLogFiles()
{
    static std::once_flag installed;
    std::call_once(installed, [] { db_env_set_func_open(OpenAllocatingLog); });
}

std::uint64_t DiskRoom::FreeBytes(const std::string& path)
{
    struct statvfs volume;
    if (::statvfs(ExistingFolder(path).c_str(), &volume) != 0)
        return UINT64_MAX;
    // f_bavail leaves out blocks reserved for the superuser. The cast keeps the product in 64
    // bits.
    return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

std::string DiskRoom::Megabytes(std::uint64_t bytes)
{
    char text[32];
    // 1572864 bytes give "1.5 MB"; 524288 give "512 KB".
    if (bytes < (1u << 20))
        std::snprintf(text, sizeof text, "%.0f KB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    return text;
}

std::string DiskRoom::Refusal(const std::string& path, std::uint64_t needed, std::uint64_t free)
{
    return "磁盘空间不足：保存需要 " + Megabytes(needed) + "，" + Folder::Of(path)
        + " 所在的磁盘只剩 " + Megabytes(free) + "。文件没有改动，仍是上一次保存的内容";
}

int DiskRoom::Reserve(
    const std::string& path, std::uint64_t growth, std::uint64_t logBytes, std::string& message)
{
    // A growth of 1 MiB with one 16 MiB log file needs 17 MiB plus the 256 KiB margin.
    const std::uint64_t needed = growth + logBytes + kMargin;
    const std::uint64_t free = FreeBytes(path);
    if (free != UINT64_MAX && free < needed) {
        message = Refusal(path, needed, free);
        return 1;
    }
    if (growth == 0)
        return 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    int result = ::fstat(fd, &info);
    if (result == 0)
        result = ::fallocate(
            fd, FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(growth + kMargin));
    const int error = errno;
    ::close(fd);
    if (result != 0 && (error == ENOSPC || error == EDQUOT)) {
        // Runs before FreeBytes, so that a partly made allocation is handed back before the free
        // space is reported.
        Release(path);
        message = Refusal(path, needed, FreeBytes(path));
        return 1;
    }
    return 0;
}

void DiskRoom::Release(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    // Blocks past the end that the file did not grow into.
    if (::fstat(fd, &info) == 0
        && static_cast<std::uint64_t>(info.st_blocks) * 512
            > static_cast<std::uint64_t>(info.st_size))
        ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, info.st_size, 1ll << 40);
    ::close(fd);
}

} // namespace Tovask
