/*
 * Accepts an existing folder, refuses a path taken by something else, and otherwise creates the
 * folder with its missing parents.
 */
#include "app/velmora-story/exportfolder.h"

#include <filesystem>

#include "app/velmora-story/arguments.h"
#include "framework/systemreason.h"

namespace fs = std::filesystem;

void ExportFolder::Prepare(const std::string& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return;
    if (fs::exists(folder, error))
        throw CommandError(1, "无法导出到 " + folder + "：这是文件，不是文件夹");
    // A false return without an error code is refused too.
    if (!fs::create_directories(folder, error) || error)
        throw CommandError(
            1, "无法建立文件夹 " + folder + "：" + Tovask::SystemReason(error.value()));
}
