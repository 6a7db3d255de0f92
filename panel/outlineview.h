#pragma once

#include <QDialog>

#include <string>
#include <vector>

class CStoryDiaBar;
class OutlineMarks;
class QPrinter;
class QTableWidget;

// The outline of the story: every part and its chapters with their status, synopsis, count and
// span. Status and synopsis are edited in place and stored together on OK; the outline prints.
class OutlineView : public QDialog {
    Q_OBJECT

public:
    enum Column { ColumnName, ColumnStatus, ColumnSynopsis, ColumnCount, ColumnSpan, Columns };

    explicit OutlineView(CStoryDiaBar& panel);

    QTableWidget* table() const { return m_pTable; }
    // Stores the outlines that changed, all in one step; false (the user was told) when they
    // could not be stored.
    bool store();
    // The outline as a printable page.
    QString toHtml() const;
    void print(QPrinter& printer) const;

    // Shows the outline of the panel's story; OK stores the edits and marks the tree anew.
    static void open(CStoryDiaBar& panel, OutlineMarks& marks);

private:
    void fill();
    void printWithDialog();

    CStoryDiaBar& m_panel;
    QTableWidget* m_pTable;
    struct Row {
        int part;
        int chapter; // -1: the part's own row
        std::string key;
        int status = 0;
        std::string synopsis; // GBK, as read
        std::string note;
    };
    std::vector<Row> m_rows;
};
