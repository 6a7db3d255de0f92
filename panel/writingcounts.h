#pragma once

#include "panel/core/livecount.h"

#include <QObject>

#include <map>
#include <memory>
#include <string>

class CStoryDiaBar;
class QLabel;
class QTimer;
class WritingStats;

// The counts under the chapter editor: the status line with the chapter's live count, the
// selection's and the story's, and today's from the daily statistics; the counts beside the
// tree's items when they are shown; and the statistics dialog.
class WritingCounts : public QObject {
    Q_OBJECT

public:
    // parent: the writing tools, which go before the panel's widgets.
    WritingCounts(CStoryDiaBar& panel, QObject* parent);
    ~WritingCounts() override;

    QLabel* statusLine() const { return m_pStatus; }
    long long chapterCount() const { return m_live.Total(); }
    long long storyCount() const;
    long long selectionCount() const { return m_selectionCount; }
    WritingStats* stats() { return m_pStats.get(); }
    // The open story's daily statistics, read now when not yet; none without a story file.
    WritingStats* todayStats();

    void setTreeCounts(bool shown);
    bool treeCountsShown() const { return m_treeCounts; }
    void showStatistics();

    // A save reached the file: the statistics go with it.
    void saveStats();
    // Another story is open: everything is counted anew.
    void restart();
    // The chapter texts changed (a structure edit, a replace): they are counted again
    // (recount: and shown).
    void recount();
    void recountTexts();
    void showStatus();
    // The tree selected another item, loaded by now.
    void followSelection();

signals:
    // The user changed the editor's text (a load or a read-only editor is no typing).
    void typed();

private:
    void onContentsChange(int position, int removed, int added);
    void resetLiveCount();
    void scheduleStatus();
    void updateStatus();
    void updateSelectionCount();
    void recountStory();
    void ensureStats();
    void refillTreeCounts();
    std::string currentKey() const;

    CStoryDiaBar& m_panel;
    QLabel* m_pStatus = nullptr;
    QTimer* m_pStatusTimer = nullptr;
    LiveCount m_live;
    int m_blocks = 1;
    long long m_selectionCount = 0;
    bool m_treeCounts = false;
    // Counts of the stored chapter texts by key; the open chapter counts live instead.
    std::map<std::string, long long> m_counts;
    std::string m_liveKey; // the chapter whose text the live count holds

    std::unique_ptr<WritingStats> m_pStats;
    std::string m_statsPath;
};
