/*
 * Builds the user's error text from a code: Words picks a phrase for the codes it knows, and
 * SystemReason adds the number, with a general phrase for the rest.
 */
#include "framework/systemreason.h"

#include <cerrno>

#include <db_cxx.h>

namespace Tovask {

namespace {

const char* Words(int error)
{
    // One switch can serve both sources because errno values are positive and Berkeley DB's own
    // codes are negative, so no cases collide.
    switch (error) {
    case ENOENT:
        return "没有这个文件或文件夹";
    case EACCES:
    case EPERM:
        return "没有权限";
    case ENOSPC:
        return "磁盘空间不足";
    case EDQUOT:
        return "超出了磁盘配额";
    case EROFS:
        return "磁盘是只读的";
    case EEXIST:
        return "已经存在";
    case ENOTDIR:
        return "路径中有一项不是文件夹";
    case EISDIR:
        return "这是文件夹";
    case ENAMETOOLONG:
        return "名字太长";
    case EIO:
        return "读写磁盘出错";
    case EMFILE:
    case ENFILE:
        return "打开的文件太多";
    case ENOMEM:
        return "内存不足";
    case EBUSY:
    case ETXTBSY:
        return "正在被使用";
    case EAGAIN:
        return "暂时无法完成，请稍后再试";
    case ELOOP:
        return "链接太多层";
    case EFBIG:
        return "文件太大";
    case EINVAL:
        return "参数无效";
    case ECONNREFUSED:
        return "连接被拒绝";
    case ETIMEDOUT:
        return "连接超时";
    case ENETUNREACH:
    case EHOSTUNREACH:
        return "网络不通";
    case DB_RUNRECOVERY:
        return "数据库需要恢复";
    case DB_LOCK_DEADLOCK:
    case DB_LOCK_NOTGRANTED:
        return "数据库正被另一个操作锁住";
    case DB_NOTFOUND:
    case DB_KEYEMPTY:
        return "数据库中没有这一项";
    case DB_PAGE_NOTFOUND:
    case DB_VERIFY_BAD:
        return "数据库文件已损坏";
    case DB_OLD_VERSION:
    case DB_VERSION_MISMATCH:
        return "数据库版本不符";
    default:
        return nullptr;
    }
}

} // namespace

std::string SystemReason(int error)
{
    const char* words = Words(error);
    // ENOENT, 2 on Linux, gives "没有这个文件或文件夹（2）"; EACCES and EPERM share a phrase, and the number
    // keeps them apart.
    return std::string(words ? words : "系统错误") + "（" + std::to_string(error) + "）";
}

} // namespace Tovask
