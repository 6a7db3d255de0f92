/*
 * Replaces several files with one disk sync: Add writes each file under a temporary name beside
 * its target, and Commit syncs them and renames them into place. Temporary files still listed are
 * deleted by the destructor, so a batch dropped without Commit changes no target.
 */
#include "panel/core/filebatch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/folder.h"
#include "framework/newfile.h"
#include "framework/systemreason.h"

FileBatch::~FileBatch()
{
    for (const File& file : m_files)
        ::unlink(file.temp.c_str());
}

bool FileBatch::Add(const std::string& path, std::string_view bytes, std::string& error)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "无法在 " + path + " 旁边创建文件：" + Tovask::SystemReason(errno);
        return false;
    }
    // mkstemp makes the file 0600; the file gets what the user's umask gives a new one (read
    // once per batch: it costs a read of /proc).
    if (m_mode < 0)
        m_mode = static_cast<int>(0666 & ~Tovask::NewFile::Umask());
    ::fchmod(fd, static_cast<mode_t>(m_mode));
    // The first error is kept: a failing close counts only if the writing succeeded.
    int failure = Tovask::NewFile::WriteAll(fd, bytes);
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        error = "无法写入 " + path + "：" + Tovask::SystemReason(failure);
        return false;
    }
    m_files.push_back({ std::move(temp), path });
    return true;
}

bool FileBatch::Commit(std::string& error)
{
    if (m_files.empty())
        return true;
    // One sync of the disk that holds them instead of one per file.
    const int fd = ::open(m_files.front().temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int failure = synced ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        error = "无法写入 " + m_files.front().path + "：" + Tovask::SystemReason(failure);
        return false;
    }
    std::set<std::string> folders;
    bool ok = true;
    std::vector<File> left;
    for (File& file : m_files) {
        // After one failure the rest are not renamed but kept for the destructor to delete;
        // targets already replaced stay replaced.
        if (!ok || std::rename(file.temp.c_str(), file.path.c_str()) != 0) {
            if (ok)
                error = "无法写入 " + file.path + "：" + Tovask::SystemReason(errno);
            ok = false;
            left.push_back(std::move(file));
            continue;
        }
        folders.insert(Tovask::Folder::Of(file.path));
    }
    m_files = std::move(left);
    // Syncing the folders makes the renames themselves durable, including those done before a
    // failure.
    for (const std::string& folder : folders)
        Tovask::Folder::Sync(folder);
    return ok;
}
