#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "panel/core/chapterhistory.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTextBrowser;

// The versions of one chapter: number, time and character count of each, newest first; the
// selected one's difference to the current text, removed and added characters highlighted.
// "恢复此版本" accepts the dialog with that version chosen.
class CDiaHistory : public QDialog {
    Q_OBJECT

public:
    // versions oldest first, as ChapterHistory lists them; current: the chapter's text (GBK).
    CDiaHistory(const QString& chapterName, std::vector<ChapterHistory::Version> versions,
        const std::string& current, QWidget* parent = nullptr);

    // The version to restore after Accepted.
    uint64_t chosenNumber() const { return m_chosen; }
    QTableWidget* table() const { return m_pTable; }
    QTextBrowser* diffView() const { return m_pDiff; }

private:
    void showSelected();

    std::vector<ChapterHistory::Version> m_versions;
    std::string m_currentUtf8;
    uint64_t m_chosen = 0;
    QTableWidget* m_pTable = nullptr;
    QTextBrowser* m_pDiff = nullptr;
    QLabel* m_pSummary = nullptr;
    QPushButton* m_pRestore = nullptr;
};
