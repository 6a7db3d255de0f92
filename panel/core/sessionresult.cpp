#include "panel/core/sessionresult.h"

#include "panel/core/chapterhistory.h"

#include <algorithm>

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

} // namespace

std::string SessionResult::message() const
{
    switch (status) {
    case Status::Ok:
    case Status::Saving:
    case Status::Cancelled:
    case Status::NoFile:
        return std::string();
    case Status::Missing:
        return "无法打开数据库，可能数据库文件不存在";
    case Status::NotAStory:
        // The reason the story file gave follows, so that a damaged file says what is wrong.
        return std::string("无法打开数据库，可能数据库损坏或者不是有效的类型")
            + (reason.empty() ? std::string() : "\n" + reason);
    case Status::Failed:
        break;
    }
    if (subject == Subject::Export) {
        // Every chapter not written is named; a message box shows the first ones in full.
        constexpr std::size_t kNamed = 100;
        std::string names;
        for (std::size_t i = 0; i < notWritten.size() && i < kNamed; ++i) {
            const bool damaged = std::find(unreadable.begin(), unreadable.end(), notWritten[i])
                != unreadable.end();
            names += (i ? "、" : "") + notWritten[i] + (damaged ? "（文字已损坏，无法读取）" : "");
        }
        if (notWritten.size() > kNamed)
            names += "等";
        std::string text
            = "有" + std::to_string(expected - written) + "个章节无法写入文件：" + names;
        if (notWritten.size() > unreadable.size())
            text += Fill("\n请检查目录“%1”是否存在并且可以写入", file);
        return text;
    }
    const char* what = subject == Subject::ChapterText ? "章节文字" : "作品";
    std::string text = std::string("保存") + what + "失败：" + reason + "。";
    if (kept == Kept::StoryInMemory || kept == Kept::TextInMemory)
        text += "\n作品仍在内存中，下次保存时会再试。";
    return text;
}

std::string SessionResult::historyMessage() const
{
    if (historyKept)
        return std::string();
    return "无法写入章节历史文件“" + ChapterHistory::PathOf(file) + "”（" + historyReason
        + "），这次保存替换的文字没有留下历史版本。" + (ok() ? "章节文字已保存。" : "");
}
