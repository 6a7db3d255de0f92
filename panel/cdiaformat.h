#pragma once

#include <QDialog>

class QTextBrowser;

// The preview of one-key formatting: what it changes in a chapter, removed and added characters
// highlighted. OK applies it.
class CDiaFormat : public QDialog {
    Q_OBJECT

public:
    // Texts as UTF-8.
    CDiaFormat(const QString& chapterName, const std::string& before, const std::string& after,
        QWidget* parent = nullptr);
    QTextBrowser* view() const { return m_pView; }

private:
    QTextBrowser* m_pView = nullptr;
};
