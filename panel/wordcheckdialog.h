#pragma once

#include <QDialog>

#include <vector>

#include "panel/core/storywordcheck.h"

class QLabel;
class QTreeWidget;

// The word check's hits, one row each (chapter, line:column, word); a click on a row opens the
// chapter at the hit. Stays open beside the editor while the writer goes through them.
class WordCheckDialog : public QDialog {
    Q_OBJECT

public:
    explicit WordCheckDialog(QWidget* parent = nullptr);

    // hits and, for each, its chapter's name and the word (shown as they are).
    struct Row {
        StoryWordCheck::Hit hit;
        QString chapterName;
        QString word;
    };
    void setHits(const std::vector<Row>& rows, const QString& scope);
    QTreeWidget* list() const { return m_pList; }

signals:
    void hitActivated(int row);

private:
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pSummary = nullptr;
};
