#pragma once

#include <cstdlib>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A small tmpfs mounted over a folder for the life of the object, for tests of full and
// read-only filesystems. Mounting needs root (as in CI); ok() is false otherwise.
class TmpfsMount {
public:
    TmpfsMount(const std::string& folder, int megabytes)
        : m_folder(folder)
    {
        const std::string options = "size=" + std::to_string(megabytes) + "m";
        m_mounted = ::geteuid() == 0
            && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool ok() const { return m_mounted; }
    bool RemountReadOnly()
    {
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool RemountWritable()
    {
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
    }
    // Takes all but about freeMegabytes of the filesystem with one file (filler).
    bool Fill(const std::string& filler, double freeMegabytes) const
    {
        ::unlink(filler.c_str());
        struct statvfs volume;
        if (::statvfs(m_folder.c_str(), &volume) != 0)
            return false;
        const double free = double(volume.f_bavail) * volume.f_frsize;
        const long long take = static_cast<long long>(free - freeMegabytes * 1048576.0);
        if (take <= 0)
            return true;
        const std::string command = "fallocate -l " + std::to_string(take) + " '" + filler + "'";
        return std::system(command.c_str()) == 0;
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};
