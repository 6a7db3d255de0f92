#pragma once

#include "panel/core/chaptersplit.h"

#include <QObject>

class CStoryDiaBar;
class QMenu;
class WritingTools;

// The tree's split and merge: the selected chapter split at the editor's cursor, or merged with
// the next chapter of its part; the last of them undone in one step.
class ChapterSplitActions : public QObject {
    Q_OBJECT

public:
    ChapterSplitActions(CStoryDiaBar& panel, WritingTools& tools);

    // False when refused (the user was told) or nothing is selected.
    bool splitAtCursor();
    bool mergeWithNext();
    bool undoLast();
    bool canUndo() const { return static_cast<bool>(m_undo); }
    // "在光标处拆分章节", "与下一章合并", "撤销拆分或合并" for the tree's context menu.
    void addToMenu(QMenu& menu);

private:
    bool finish(int result, const std::string& error, int part, int chapter);

    CStoryDiaBar& m_panel;
    WritingTools& m_tools;
    ChapterSplit::Undo m_undo;
    int m_undoPart = -1;
    int m_undoChapter = -1;
};
