/*
 * Gives work that could not be written two more chances, asking the user through the host. Rescue
 * tries a place the user picks, then a recovery copy; OfferRecovery goes through the pending
 * copies and offers them for opening.
 */
#include "panel/core/unsavedwork.h"

#include "panel/core/recoverycopy.h"

std::string UnsavedWork::Rescue(StorySession& session, const SessionResult& failed,
    StoryController::Host& host, const StorySession::AskFileName& ask)
{
    const std::string question = "作品还有没能写入磁盘的内容（" + failed.reason
        + "）。\n点“确定”把整部作品另存到其他位置（例如另一块磁盘）；点“取消”在用户文件夹中"
          "保留一份恢复副本，下次启动时会提示打开它。";
    if (host.confirm(question)) {
        // A failed save does not end the rescue: control falls through to the recovery copy, just
        // as when the user declines.
        const SessionResult saved = session.saveElsewhere(ask);
        if (saved.ok()) {
            host.message("作品已另存为 " + session.path());
            return session.path();
        }
    }
    std::string made;
    const SessionResult kept = RecoveryCopy::Keep(session, made);
    if (kept.ok()) {
        host.message("作品已保存为恢复副本 " + made + "，下次启动时会提示打开它。");
        return made;
    }
    host.message("恢复副本也无法保存（" + (kept.reason.empty() ? kept.message() : kept.reason)
        + "）。没能写入磁盘的内容没有保存在任何文件中。");
    return std::string();
}

void UnsavedWork::OfferRecovery(
    StoryController::Host& host, const std::function<void(const std::string& path)>& open)
{
    for (const std::string& copy : RecoveryCopy::Pending()) {
        // The returned path is the one shown and opened, so marking precedes the question.
        const std::string offered = RecoveryCopy::MarkOffered(copy);
        if (host.confirm(
                "上次关闭时没能保存的作品保留在恢复副本 " + offered + " 中。\n现在打开它吗？")
            && open) {
            open(offered);
            // At most one copy is opened per call; those after it are not marked.
            return;
        }
    }
}
