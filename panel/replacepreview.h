#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QTreeWidget;
class QLabel;

// The changes a replace would make, one row each (where, line, before, after), every one ticked;
// the author unticks the ones to keep and confirms.
class ReplacePreview : public QDialog {
    Q_OBJECT

public:
    struct Row {
        QString where;
        int line = 0;
        QString before;
        QString after;
    };

    explicit ReplacePreview(const std::vector<Row>& rows, QWidget* parent = nullptr);

    // One flag per row: still ticked.
    std::vector<bool> ticked() const;
    QTreeWidget* list() const { return m_pList; }

private:
    void updateSummary();

    QTreeWidget* m_pList = nullptr;
    QLabel* m_pSummary = nullptr;
};
