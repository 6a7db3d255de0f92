#pragma once

#include <QDialog>

#include "panel/core/bookexport.h"

class QComboBox;

// The export choices: per-chapter files (GBK as always, or UTF-8), or one book of the whole
// story or one part as UTF-8 text, Markdown or EPUB; optionally in Traditional or Simplified
// characters.
class CDiaExportBook : public QDialog {
    Q_OBJECT

public:
    enum Kind { ChaptersGbk, ChaptersUtf8, BookText, BookMarkdown, BookEpub };

    CDiaExportBook(const QStringList& partNames, QWidget* parent = nullptr);

    Kind kind() const;
    // The book options (format, part, traditional) for the book kinds.
    BookExport::Options options() const;
    // The character conversion of the UTF-8 kinds (neither for GBK chapter files).
    bool traditional() const;
    bool simplified() const;
    QComboBox* kindBox() const { return m_pKind; }
    QComboBox* partBox() const { return m_pPart; }
    QComboBox* scriptBox() const { return m_pScript; }

private:
    void update();

    QComboBox* m_pKind = nullptr;
    QComboBox* m_pPart = nullptr;
    QComboBox* m_pScript = nullptr;
};
