#pragma once

#include "panel/replacepreviewmodel.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QTreeView;

// The changes a replace would make, one row each (where, line, before, after), every one ticked;
// the author unticks the ones to keep and confirms. A notice, when given, says what the replace
// leaves alone.
class ReplacePreview : public QDialog {
    Q_OBJECT

public:
    using Row = ReplacePreviewModel::Row;

    explicit ReplacePreview(
        std::vector<Row> rows, QWidget* parent = nullptr, const QString& notice = QString());

    // One flag per row: still ticked.
    std::vector<bool> ticked() const { return m_pModel->ticked(); }
    QTreeView* list() const { return m_pList; }
    ReplacePreviewModel* model() const { return m_pModel; }

private:
    void updateSummary();

    ReplacePreviewModel* m_pModel = nullptr;
    QTreeView* m_pList = nullptr;
    QLabel* m_pSummary = nullptr;
};
