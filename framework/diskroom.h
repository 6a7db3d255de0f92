#pragma once

#include <cstdint>
#include <string>

namespace Tovask {

// Room on the disk for a write to a database file. A write that finds the disk full half-way
// can leave pages that no log reaches, or a file whose last page lies beyond its end: the room
// a write needs is made sure of before it begins, and what the write appends is allocated then.
class DiskRoom {
public:
    // Every journal log file is this long.
    static constexpr std::uint32_t kLogFileBytes = 16u << 20;

    // From now on the library's log files are allocated in full when it creates them (they are
    // sparse otherwise, so that the disk can fill while the log is written). A log file that
    // cannot be allocated is not made: the write that needed it fails cleanly. Idempotent.
    static void AllocateLogFiles();

    // Makes sure the disk of the database file at path has growth + logBytes free, then
    // allocates growth bytes past the file's end (the file's size stays; a missing file is made
    // by the write and only checked). 0, or 1 with message (UTF-8, for the user) saying how much
    // was needed and how much there is.
    static int Reserve(const std::string& path, std::uint64_t growth, std::uint64_t logBytes,
        std::string& message);
    // Gives back what Reserve allocated past the end of the file and the file did not use.
    static void Release(const std::string& path);

    // Bytes free on the disk of path (its folder when it does not exist); UINT64_MAX when unknown.
    static std::uint64_t FreeBytes(const std::string& path);
    // "1.5 MB"
    static std::string Megabytes(std::uint64_t bytes);
    // The refusal text: "磁盘空间不足：…需要 X，…只剩 Y。…"
    static std::string Refusal(const std::string& path, std::uint64_t needed, std::uint64_t free);
};

} // namespace Tovask
