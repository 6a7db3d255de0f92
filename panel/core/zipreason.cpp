/*
 * Turns a libzip error into text for the user; the archive overload fetches the archive's last
 * error and passes it to the other one.
 */
#include "panel/core/zipreason.h"

#include <zip.h>

#include "framework/systemreason.h"

namespace {

const char* Words(int code)
{
    switch (code) {
    case ZIP_ER_NOENT:
        return "没有这个文件";
    case ZIP_ER_EXISTS:
        return "文件已存在";
    case ZIP_ER_MEMORY:
        return "内存不足";
    case ZIP_ER_NOZIP:
        return "不是 ZIP 压缩包";
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPNOTSUPP:
        return "压缩包已损坏或使用了不支持的压缩方式";
    case ZIP_ER_RDONLY:
        return "压缩包是只读的";
    case ZIP_ER_INVAL:
        return "参数无效";
    default:
        return "压缩包出错";
    }
}

} // namespace

std::string ZipReason::Of(zip_error_t* error)
{
    // -1 matches no case in Words, so a missing error gets the general wording, without a number.
    if (!error)
        return Words(-1);
    const int system = zip_error_code_system(error);
    // The system code is an errno value only for this type; for zlib errors the same field holds a
    // zlib code.
    if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0)
        return Tovask::SystemReason(system);
    const int code = zip_error_code_zip(error);
    return std::string(Words(code)) + "（libzip " + std::to_string(code) + "）";
}

std::string ZipReason::Of(zip_t* archive)
{
    return Of(archive ? zip_get_error(archive) : nullptr);
}
