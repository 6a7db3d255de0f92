#pragma once

#include <QDialog>

#include "panel/core/bookexport.h"

class QCheckBox;
class QComboBox;

// The export choices: per-chapter files (GBK as always, or UTF-8), or one book of the whole
// story or one part as UTF-8 text, Markdown or EPUB; optionally in Traditional characters.
class CDiaExportBook : public QDialog {
    Q_OBJECT

public:
    enum Kind { ChaptersGbk, ChaptersUtf8, BookText, BookMarkdown, BookEpub };

    CDiaExportBook(const QStringList& partNames, QWidget* parent = nullptr);

    Kind kind() const;
    // The book options (format, part, traditional) for the book kinds.
    BookExport::Options options() const;
    bool traditional() const;
    QComboBox* kindBox() const { return m_pKind; }
    QComboBox* partBox() const { return m_pPart; }
    QCheckBox* traditionalBox() const { return m_pTraditional; }

private:
    void update();

    QComboBox* m_pKind = nullptr;
    QComboBox* m_pPart = nullptr;
    QCheckBox* m_pTraditional = nullptr;
};
