#pragma once

#include <QObject>

#include <map>
#include <string>

class CStoryDiaBar;
class QMenu;
class QTreeWidgetItem;

// The chapters' status in the story tree: a small coloured mark before each chapter's label
// (its status and synopsis in the tooltip), and a filter that shows only the chapters of one
// status. Marks are made as a part's chapters are, when it is expanded.
class OutlineMarks : public QObject {
    Q_OBJECT

public:
    explicit OutlineMarks(CStoryDiaBar& panel);

    // Reads the outlines again and marks every chapter item made so far.
    void refresh();
    // -1: every chapter; else only those of that status (StoryNotes::Status).
    void setFilter(int status);
    int filter() const { return m_filter; }
    // "只显示" with the four statuses and "全部" for the tree's context menu.
    void addToMenu(QMenu& menu);
    // The chapter's synopsis (GBK), empty when it has none.
    std::string synopsisOf(const std::string& key);

signals:
    // The outlines were read again.
    void changed();

private:
    void read();
    void markChildren(QTreeWidgetItem* partItem);

    CStoryDiaBar& m_panel;
    struct Mark {
        int status = 0;
        std::string synopsis; // GBK
    };
    std::map<std::string, Mark> m_marks; // by chapter key
    int m_filter = -1;
};
