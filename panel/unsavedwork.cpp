/*
 * Finds a place for a story that could not be saved, and later offers the copies kept that way. A
 * rescue tries a file of the user's choice first and a recovery copy second, and reports the
 * outcome of whichever ended it.
 */
#include "panel/unsavedwork.h"

#include "panel/core/recoverycopy.h"
#include "panel/panelprompts.h"

UnsavedWork::UnsavedWork(PanelPrompts& prompts, QWidget* parent)
    : m_prompts(prompts)
    , m_pParent(parent)
{
}

QString UnsavedWork::rescue(
    StorySession& session, const SessionResult& failed, const StorySession::AskFileName& ask)
{
    const QString reason = QString::fromStdString(failed.reason);
    const QString question = QStringLiteral("作品还有没能写入磁盘的内容（%1）。\n"
                                            "点“确定”把整部作品另存到其他位置（例如另一块磁盘）；"
                                            "点“取消”在用户文件夹中保留一份恢复副本，"
                                            "下次启动时会提示打开它。")
                                 .arg(reason);
    // Only a save that succeeded returns from here; agreeing and then failing to save falls
    // through to the recovery copy.
    if (m_prompts.confirm(m_pParent, question)) {
        const SessionResult saved = session.saveElsewhere(ask);
        if (saved.ok()) {
            const QString path = QString::fromStdString(session.path());
            m_prompts.message(m_pParent, QStringLiteral("作品已另存为 %1").arg(path));
            return path;
        }
    }
    std::string made;
    const SessionResult kept = RecoveryCopy::Keep(session, made);
    if (kept.ok()) {
        const QString path = QString::fromStdString(made);
        m_prompts.message(m_pParent,
            QStringLiteral("作品已保存为恢复副本 %1，下次启动时会提示打开它。").arg(path));
        return path;
    }
    // kept.reason may be empty; the general message then stands in for it.
    m_prompts.message(m_pParent,
        QStringLiteral("恢复副本也无法保存（%1）。没能写入磁盘的内容没有保存在任何文件中。")
            .arg(QString::fromStdString(kept.reason.empty() ? kept.message() : kept.reason)));
    return QString();
}

void UnsavedWork::offerRecovery(const std::function<void(const QString& path)>& open)
{
    for (const std::string& copy : RecoveryCopy::Pending()) {
        // Marked before the question, so a refused copy is marked too, and the path returned by
        // MarkOffered is the one opened.
        const QString offered = QString::fromStdString(RecoveryCopy::MarkOffered(copy));
        const bool take = m_prompts.confirm(m_pParent,
            QStringLiteral("上次关闭时没能保存的作品保留在恢复副本 %1 中。\n现在打开它吗？")
                .arg(offered));
        // Taking the second of three copies ends the loop, which leaves the third unmarked.
        if (take && open) {
            open(offered);
            return;
        }
    }
}
