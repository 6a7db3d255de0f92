#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

// What a sync could not merge: a line for each conflict. A chapter whose other text went into
// its history is listed with its place in the story; "查看历史…" (or a double click) asks for
// that chapter's history while the list stays open.
class SyncConflictsDialog : public QDialog {
    Q_OBJECT

public:
    struct Row {
        QString text;
        int part = -1; // the chapter whose history holds the other text; -1: none
        int chapter = -1;
    };

    explicit SyncConflictsDialog(const std::vector<Row>& rows, QWidget* parent = nullptr);

    QListWidget* list() const { return m_pList; }

signals:
    void historyRequested(int part, int chapter);

private:
    void showSelected();
    void requestHistory();

    std::vector<Row> m_rows;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pHistory = nullptr;
};
