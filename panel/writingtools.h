#pragma once

#include "panel/core/livecount.h"
#include "panel/core/structureedit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CStoryDiaBar;
class FindBar;
class QLabel;
class QMenu;
class QTimer;
class QTreeWidgetItem;
class StoryFindPanel;
class WritingStats;

// The writing tools of the panel: the find bar and the story-wide find and replace, the status
// line with the live counts, the tree's structure edits (context menu and drag), the tree's
// counts, the daily statistics and autosave. It works on the panel through its public
// operations and owns only its own widgets.
class WritingTools : public QObject {
    Q_OBJECT

public:
    explicit WritingTools(CStoryDiaBar& panel);
    ~WritingTools() override;

    FindBar* findBar() const { return m_pFindBar; }
    StoryFindPanel* storyFind();
    QLabel* statusLine() const { return m_pStatus; }
    QTimer* autosaveTimer() const { return m_pAutosave; }
    bool unsaved() const { return m_unsaved; }
    long long chapterCount() const { return m_live.Total(); }
    long long storyCount() const;
    long long selectionCount() const { return m_selectionCount; }
    WritingStats* stats() { return m_pStats.get(); }
    // The open story's daily statistics, read now when not yet; none without a story file.
    WritingStats* todayStats();

    // Structure edits on the tree's selection; each saves and rebuilds the tree, selecting the
    // chapter it made or moved. False when refused (the user was told) or nothing is selected.
    bool addChapterAfterSelection();
    bool addChapterAtEndOfPart();
    bool addPart();
    bool removeSelectedChapter();
    bool moveSelectedChapter(int step); // -1 up, +1 down, across the part's edge
    bool moveChapter(int part, int chapter, int toPart, int to);
    // Drops the selected chapter at a point of the tree's viewport: onto a chapter, before or
    // after it by the half of the row; onto a part, to that part's end.
    bool dropSelectedChapterAt(const QPoint& at);

    void setTreeCounts(bool shown);
    bool treeCountsShown() const { return m_treeCounts; }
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

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentsChange(int position, int removed, int added);
    void resetLiveCount();
    void scheduleStatus();
    void updateStatus();
    void updateSelectionCount();
    void setUnsaved(bool unsaved);
    void onStoryReplaced();
    void recountStory();
    void ensureStats();
    void refillTreeCounts();
    void showTreeMenu(const QPoint& at);
    bool commitBeforeEdit();
    // Writes the block after a change made here (at once, waiting for the saves that run);
    // a story without a file keeps the change for its first save.
    void saveBlock();
    bool finishEdit(StructureResult result, int part, int chapter);
    void selectChapter(int part, int chapter);
    void textsChanged();
    std::string currentKey() const;
    bool chapterSelected(int& part, int& chapter) const;

    CStoryDiaBar& m_panel;
    FindBar* m_pFindBar = nullptr;
    QLabel* m_pStatus = nullptr;
    QPointer<StoryFindPanel> m_pStoryFind;
    QTimer* m_pAutosave = nullptr;
    QTimer* m_pStatusTimer = nullptr;
    LiveCount m_live;
    int m_blocks = 1;
    long long m_selectionCount = 0;
    bool m_unsaved = false;
    bool m_treeCounts = false;
    // Counts of the stored chapter texts by key; the open chapter counts live instead.
    std::map<std::string, long long> m_counts;
    std::string m_liveKey; // the chapter whose text the live count holds

    std::unique_ptr<WritingStats> m_pStats;
    std::string m_statsPath;
};
