#pragma once

#include <QDialog>

#include <string>

#include "panel/core/manuscriptimport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Brings a manuscript in: its file, the heading pattern (empty for the built-in headings) and
// the part it is appended to, with a preview of the split (chapter names and counts) that is
// brought up to date before anything is written.
class CDiaImport : public QDialog {
    Q_OBJECT

public:
    // partNames: the parts of the open story, to append to; or a new story.
    CDiaImport(const QStringList& partNames, QWidget* parent = nullptr);

    // Reads and splits the file; the preview shows the result or the reason it failed.
    void setManuscript(const QString& path);
    void setPattern(const QString& pattern);

    // The split previewed: chapter names and counts, without their texts.
    const ManuscriptImport::Split& split() const { return m_split; }
    // True when the split holds the chapters' texts (a Word document); a text manuscript's are
    // read from the file again when imported.
    bool inMemory() const { return m_inMemory; }
    // The manuscript's path as the file system takes it, and the heading pattern (UTF-8).
    std::string filePath() const;
    std::string pattern() const;
    bool ready() const { return m_ready; }
    // The part to append to (0-based), or -1 for a new story.
    int part() const;
    QString manuscriptPath() const;
    QTableWidget* preview() const { return m_pPreview; }

private:
    void chooseFile();
    void refresh();

    ManuscriptImport::Split m_split;
    bool m_inMemory = false;
    bool m_ready = false;
    QLineEdit* m_pFile = nullptr;
    QLineEdit* m_pPattern = nullptr;
    QComboBox* m_pPart = nullptr;
    QLabel* m_pStatus = nullptr;
    QTableWidget* m_pPreview = nullptr;
    QPushButton* m_pOk = nullptr;
};
