/*
 * Splits a chapter at the cursor, merges it with the next one and takes back the last such step.
 * Each action commits the editor's text before it lets ChapterSplit change the story, then passes
 * the outcome to finish, which reports a failure or refreshes the panel and selects a chapter. One
 * undo record is held, and the next successful split or merge replaces it.
 */
#include "panel/chaptersplitactions.h"

#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/outlinemarks.h"
#include "panel/panelprompts.h"
#include "panel/writingtools.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

ChapterSplitActions::ChapterSplitActions(CStoryDiaBar& panel, WritingTools& tools)
    : QObject(&tools)
    , m_panel(panel)
    , m_tools(tools)
{
}

bool ChapterSplitActions::finish(int result, const std::string& error, int part, int chapter)
{
    if (result != 0) {
        m_panel.prompts().message(&m_panel, QString::fromStdString(error));
        return false;
    }
    // Rebuilt before selecting, because after a split the chapter to select is a new one.
    m_panel.RefreshStoryTree();
    // A merge joins two chapters' outlines: the marks and the synopsis are read anew.
    if (auto* marks = m_panel.findChild<OutlineMarks*>())
        marks->refresh();
    m_tools.selectChapter(part, chapter);
    m_tools.recount();
    return true;
}

bool ChapterSplitActions::splitAtCursor()
{
    int part = -1, chapter = -1;
    if (!m_tools.chapterSelected(part, chapter)) {
        m_panel.prompts().message(&m_panel, QStringLiteral("没有选中章节"));
        return false;
    }
    QPlainTextEdit* editor = m_panel.editor();
    // Split needs a byte offset, not this position. After "你好" and a line break the position is 3,
    // but the stored bytes are 2 + 2 + 2 = 6.
    const int cursor = editor->textCursor().position();
    // The stored bytes before the cursor (line breaks stored as CR LF).
    const std::optional<std::string> before
        = GbkText::encodeLines(editor->toPlainText().left(cursor));
    m_tools.commitBeforeEdit();
    if (m_panel.textDirty() || !before)
        return false; // the text could not be stored: the user was told
    std::string error;
    ChapterSplit::Undo undo;
    const int result
        = ChapterSplit::Split(m_panel.story(), part, chapter, before->size(), error, &undo);
    if (result == 0) {
        // Kept only on success, so a failed split leaves the earlier undo record in place.
        m_undo = std::move(undo);
        m_undoPart = part;
        m_undoChapter = chapter;
    }
    // On success the second half, at chapter + 1, is selected.
    return finish(result, error.empty() ? error : "无法拆分章节：" + error, part, chapter + 1);
}

bool ChapterSplitActions::mergeWithNext()
{
    int part = -1, chapter = -1;
    if (!m_tools.chapterSelected(part, chapter)) {
        m_panel.prompts().message(&m_panel, QStringLiteral("没有选中章节"));
        return false;
    }
    m_tools.commitBeforeEdit();
    // Text still dirty was not stored, and a merge would join the older stored text.
    if (m_panel.textDirty())
        return false;
    std::string error;
    ChapterSplit::Undo undo;
    const int result = ChapterSplit::Merge(m_panel.story(), part, chapter, error, &undo);
    if (result == 0) {
        m_undo = std::move(undo);
        m_undoPart = part;
        m_undoChapter = chapter;
    }
    return finish(result, error.empty() ? error : "无法合并章节：" + error, part, chapter);
}

// Goes back to the chapter that was split or merged, whatever is selected now. With nothing to
// undo it returns false without a message.
bool ChapterSplitActions::undoLast()
{
    if (!m_undo)
        return false;
    m_tools.commitBeforeEdit();
    std::string error;
    const int result = ChapterSplit::Revert(m_panel.story(), m_undo, error);
    return finish(result, error.empty() ? error : "无法撤销：" + error, m_undoPart, m_undoChapter);
}

void ChapterSplitActions::addToMenu(QMenu& menu)
{
    menu.addAction(QStringLiteral("在光标处拆分章节"), this, &ChapterSplitActions::splitAtCursor)
        ->setObjectName(QStringLiteral("splitChapter"));
    menu.addAction(QStringLiteral("与下一章合并"), this, &ChapterSplitActions::mergeWithNext)
        ->setObjectName(QStringLiteral("mergeChapter"));
    QAction* undo
        = menu.addAction(QStringLiteral("撤销拆分或合并"), this, &ChapterSplitActions::undoLast);
    undo->setObjectName(QStringLiteral("undoSplit"));
    // Read once while the menu is filled, so a menu kept open or reused does not follow later
    // changes.
    undo->setEnabled(canUndo());
}
