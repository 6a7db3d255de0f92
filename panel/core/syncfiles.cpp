/*
 * Reads and replaces small files whole, and makes random hex names; a failed read is a return
 * value, a failed write an exception.
 */
#include "panel/core/syncfiles.h"

#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "framework/newfile.h"
#include "panel/core/syncrefusal.h"

// Gives two digits a byte, so 4 bytes make a name of 8 characters.
std::string SyncFiles::RandomHex(int bytes)
{
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xFF;
        hex += digits[value >> 4];
        hex += digits[value & 15];
    }
    return hex;
}

bool SyncFiles::Read(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return true;
}

void SyncFiles::WriteWhole(const std::string& path, const std::string& content)
{
    // In the same folder as the target, because rename replaces a file in one step only within one
    // file system.
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The data is synced before the rename; otherwise a crash could leave the final name on a file
    // whose content never reached the disk.
    bool ok = fd >= 0 && Tovask::NewFile::WriteAll(fd, content) == 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw SyncRefusal { "无法在用户文件夹写入同步状态 " + path };
    }
}
