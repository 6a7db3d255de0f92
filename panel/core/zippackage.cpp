/*
 * Collects entries in memory and builds the zip from them in a temporary folder next to the
 * target. The two owner structs clean up on every return from write, so the error paths only set a
 * message. The finished file is synced before it is renamed to the target path.
 */
#include "panel/core/zippackage.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include <zip.h>

#include "framework/systemreason.h"
#include "panel/core/filewriter.h"
#include "panel/core/zipreason.h"

namespace fs = std::filesystem;

namespace {

// Discards an archive that was not closed (written).
struct ArchiveOwner {
    zip_t* archive;
    ~ArchiveOwner()
    {
        if (archive)
            zip_discard(archive);
    }
};

struct FolderOwner {
    std::string path;
    ~FolderOwner()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

// Only stores the entry; a name added twice makes write fail, because libzip refuses the second
// one.
void ZipPackage::add(std::string name, std::string data, int level)
{
    m_entries.push_back({ std::move(name), std::move(data), level });
}

bool ZipPackage::write(const std::string& path, std::string& error) const
{
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    // Declared before the archive's owner and so destroyed after it: the archive is discarded
    // before its folder is removed.
    const FolderOwner temp { FileWriter::MakeTempFolder(folder) };
    if (temp.path.empty()) {
        error = "无法在 " + folder + " 中写入";
        return false;
    }
    const std::string building = temp.path + "/package.zip";
    int code = 0;
    ArchiveOwner owner { zip_open(building.c_str(), ZIP_CREATE | ZIP_EXCL, &code) };
    if (!owner.archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = "无法创建 " + path + "：" + ZipReason::Of(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    for (const Entry& entry : m_entries) {
        // The final 0 leaves the buffer with m_entries: libzip neither copies nor frees it and
        // reads it as late as zip_close, so the entries must stay unchanged until then.
        zip_source_t* source
            = zip_source_buffer(owner.archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = source
            ? zip_file_add(owner.archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8)
            : -1;
        // libzip takes over the source only when the add succeeds, so a refused one must be freed
        // here.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            error = "无法加入 " + entry.name + "：" + ZipReason::Of(owner.archive);
            return false;
        }
        zip_set_file_compression(owner.archive, static_cast<zip_uint64_t>(index),
            entry.level > 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
            static_cast<zip_uint32_t>(entry.level));
    }
    // The entries are compressed and written here. If it fails, the archive remains open, so its
    // error can still be read and its owner discards it.
    if (zip_close(owner.archive) != 0) {
        error = "无法写入 " + path + "：" + ZipReason::Of(owner.archive);
        return false;
    }
    // A successful zip_close has freed the archive, and discarding it again would be a double
    // free.
    owner.archive = nullptr;
    // On the disk before it takes the old file's name: a crash then leaves the old file or the
    // whole new one.
    const int fd = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        error = "无法写入 " + path + "：" + Tovask::SystemReason(errno);
        return false;
    }
    std::error_code renameError;
    fs::rename(building, path, renameError);
    if (renameError) {
        error = "无法写入 " + path + "：" + Tovask::SystemReason(renameError.value());
        return false;
    }
    return true;
}
