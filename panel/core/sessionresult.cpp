#include "panel/core/sessionresult.h"

#include <cerrno>

namespace {

// Texts with one “%1”: the place is filled with arg.
std::string Fill(const char* text, const std::string& arg)
{
    std::string filled = text;
    const std::size_t at = filled.find("%1");
    if (at != std::string::npos)
        filled.replace(at, 2, arg);
    return filled;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string SessionResult::reasonText() const
{
    const std::string place = where.empty() ? file : where;
    const bool isFile = place == file;
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return isFile ? Fill("文件“%1”不存在", place) : Fill("文件夹“%1”不存在", place);
    case EACCES:
    case EPERM:
        if (isFile)
            return Fill("没有写入文件“%1”的权限", place);
        if (place == FolderOf(file))
            return Fill("没有在文件夹“%1”中创建文件的权限", place);
        return Fill("没有使用“%1”的权限", place);
    case EROFS:
        return Fill("“%1”在只读的磁盘上", place);
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足";
    case EWOULDBLOCK:
        return "作品正由另一个程序使用";
    case -1:
        return Fill("文件“%1”不是有效的作品数据库", file);
    default:
        break;
    }
    std::string text = Fill("文件“%1”无法作为作品数据库写入", file);
    if (!reason.empty())
        text += "（" + reason + "）";
    return text;
}

std::string SessionResult::message() const
{
    switch (status) {
    case Status::Ok:
    case Status::Cancelled:
    case Status::NoFile:
        return std::string();
    case Status::Missing:
        return "无法打开数据库，可能数据库文件不存在";
    case Status::NotAStory:
        return "无法打开数据库，可能数据库损坏或者不是有效的类型";
    case Status::Failed:
        break;
    }
    if (subject == Subject::Export) {
        return "有" + std::to_string(expected - written)
            + Fill("个章节无法写入文件，请检查目录“%1”是否存在并且可以写入", file);
    }
    const char* what = subject == Subject::ChapterText ? "章节文字" : "作品";
    std::string text = std::string("保存") + what + "失败：" + reasonText() + "。";
    if (kept == Kept::StoryInMemory || kept == Kept::TextInMemory)
        text += "\n作品仍在内存中，下次保存时会再试。";
    return text;
}
