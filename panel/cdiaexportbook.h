#pragma once

#include <QDialog>

#include <functional>

#include "panel/core/bookexport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PublishSettings;

// The export choices: per-chapter files (GBK as always, UTF-8, or Word documents), or one book
// of the whole story or one part as UTF-8 text, Markdown, EPUB or a Word document; optionally in
// Traditional characters (standard, Taiwan, Taiwan with its phrases, Hong Kong) or Simplified
// ones; for EPUB the author and a cover image. A button checks the book for the words of the
// user's list first.
class CDiaExportBook : public QDialog {
    Q_OBJECT

public:
    enum Kind {
        ChaptersGbk,
        ChaptersUtf8,
        BookText,
        BookMarkdown,
        BookEpub,
        ChaptersDocx,
        BookDocx
    };

    CDiaExportBook(const QStringList& partNames, QWidget* parent = nullptr);

    Kind kind() const;
    // The book options (format, part, conversion, author, cover) for the kinds other than GBK.
    BookExport::Options options() const;
    // The character conversion of the UTF-8 kinds (neither for GBK chapter files).
    bool traditional() const;
    bool simplified() const;
    QComboBox* kindBox() const { return m_pKind; }
    QComboBox* partBox() const { return m_pPart; }
    QComboBox* scriptBox() const { return m_pScript; }

    // What the story's last export used, and what this one chose.
    void setRemembered(const PublishSettings& settings);
    void remember(PublishSettings& settings) const;
    // The check that the button runs: the number of hits, or -1 when it could not run.
    void setWordCheck(std::function<int()> check) { m_wordCheck = std::move(check); }

private:
    void update();
    void chooseCover();
    void runWordCheck();

    QComboBox* m_pKind = nullptr;
    QComboBox* m_pPart = nullptr;
    QComboBox* m_pScript = nullptr;
    QLineEdit* m_pAuthor = nullptr;
    QLineEdit* m_pCover = nullptr;
    QPushButton* m_pCoverButton = nullptr;
    QLabel* m_pCheckResult = nullptr;
    std::function<int()> m_wordCheck;
};
