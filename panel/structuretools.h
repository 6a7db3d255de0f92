#pragma once

#include "panel/core/structureedit.h"

#include <QObject>

class ChapterSplitActions;
class OutlineMarks;
class CStoryDiaBar;
class QPoint;
class WritingTools;

// The tree's structure edits: chapters added, removed and moved (context menu, drag and drop),
// parts added. Each commits the typed text first, saves the block and rebuilds the tree,
// selecting the chapter it made or moved.
class StructureTools : public QObject {
    Q_OBJECT

public:
    StructureTools(CStoryDiaBar& panel, WritingTools& tools);

    // False when refused (the user was told) or nothing is selected.
    bool addChapterAfterSelection();
    bool addChapterAtEndOfPart();
    bool addPart();
    bool removeSelectedChapter();
    bool moveSelectedChapter(int step); // -1 up, +1 down, across the part's edge
    bool moveChapter(int part, int chapter, int toPart, int to);
    // Drops the selected chapter at a point of the tree's viewport: onto a chapter, before or
    // after it by the half of the row; onto a part, to that part's end.
    bool dropSelectedChapterAt(const QPoint& at);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTreeMenu(const QPoint& at);
    bool finishEdit(StructureResult result, int part, int chapter);

    CStoryDiaBar& m_panel;
    WritingTools& m_tools;
    ChapterSplitActions* m_pSplit;
    OutlineMarks* m_pMarks;

public:
    ChapterSplitActions& splitActions() const { return *m_pSplit; }
};
