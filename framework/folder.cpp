/*
 * Derives a path's folder from its text alone, without looking at the disk, and syncs a folder
 * through a read-only descriptor.
 */
#include "framework/folder.h"

#include <fcntl.h>
#include <unistd.h>

namespace Tovask {

std::string Folder::Of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the part before the slash would be empty.
    return slash == 0 ? "/" : path.substr(0, slash);
}

int Folder::Sync(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result;
}

} // namespace Tovask
