#pragma once

#include "panel/core/structureedit.h"

#include <QObject>
#include <QPointer>

#include <string>

class Autosave;
class CStoryDiaBar;
class FindBar;
class QLabel;
class QTimer;
class RecordRenamer;
class StoryFindPanel;
class StructureTools;
class WritingCounts;
class WritingStats;

// The writing tools of the panel. It keeps the find bar and the story-wide find and replace
// (with their shortcuts) and what the other tools share: committing before an edit, writing the
// block, selecting a chapter. The counts and statistics (WritingCounts), autosave (Autosave),
// the structure edits (StructureTools) and record renames (RecordRenamer) are its parts; it
// works on the panel through its public operations and owns only its own widgets.
class WritingTools : public QObject {
    Q_OBJECT

public:
    explicit WritingTools(CStoryDiaBar& panel);
    ~WritingTools() override;

    FindBar* findBar() const { return m_pFindBar; }
    StoryFindPanel* storyFind();
    QLabel* statusLine() const;
    QTimer* autosaveTimer() const;
    bool unsaved() const;
    long long chapterCount() const;
    long long storyCount() const;
    long long selectionCount() const;
    WritingStats* stats();
    // The open story's daily statistics, read now when not yet; none without a story file.
    WritingStats* todayStats();

    // Structure edits on the tree's selection (StructureTools).
    bool addChapterAfterSelection();
    bool addChapterAtEndOfPart();
    bool addPart();
    bool removeSelectedChapter();
    bool moveSelectedChapter(int step);
    bool moveChapter(int part, int chapter, int toPart, int to);
    bool dropSelectedChapterAt(const QPoint& at);

    void setTreeCounts(bool shown);
    bool treeCountsShown() const;
    // Saves what changed when there is something (autosave, focus loss).
    void autosave();
    void showStatistics();
    // Opens the chapter with the hit selected.
    void openHit(int part, int chapter, qulonglong offset, qulonglong length);
    // After a record was renamed from oldName: offers to replace it in every chapter text.
    int offerRenameThroughTexts(const QString& oldName, const QString& newName);
    // Renames the record selected on a page (tab TabSpace to TabEvent) after asking for the
    // new name, then offers to rename it through the texts. False when nothing changed.
    bool renameSelectedRecord(int tab);

    // What the tools share.
    // The typed text goes to the session and the worker finishes, before the block is edited.
    void commitBeforeEdit();
    // Writes the block after a change made here (at once, waiting for the saves that run);
    // a story without a file keeps the change for its first save.
    void saveBlock();
    // Selects the item of the chapter (or of the part, chapter -1), loading it again.
    void selectChapter(int part, int chapter);
    // True with the selected chapter when the editor holds one.
    bool chapterSelected(int& part, int& chapter) const;
    // The chapter texts changed: counted again.
    void recount();

private:
    void onStoryReplaced();
    void textsChanged();

    CStoryDiaBar& m_panel;
    FindBar* m_pFindBar = nullptr;
    QPointer<StoryFindPanel> m_pStoryFind;
    WritingCounts* m_pCounts = nullptr;
    Autosave* m_pAutosave = nullptr;
    StructureTools* m_pStructure = nullptr;
    RecordRenamer* m_pRenamer = nullptr;
};
