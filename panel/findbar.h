#pragma once

#include <QTextDocument>
#include <QWidget>

#include <functional>

class PanelPrompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextCursor;

// The chapter editor's find bar (Ctrl+F): finds as the author types, marks every hit, steps to
// the next and previous one, and replaces in the chapter with a preview of every change.
class FindBar : public QWidget {
    Q_OBJECT

public:
    // runPreview runs the preview dialog modally and returns QDialog::Accepted or Rejected.
    FindBar(
        QPlainTextEdit* editor, std::function<int(QDialog&)> runPreview, QWidget* parent = nullptr);

    void activate(); // shows the bar with the selection, or the last text, to find
    void findNext();
    void findPrevious();
    // Replaces the ticked hits of the chapter in one step the editor's undo reverses; the
    // number replaced.
    int replaceAll();
    int hitCount() const { return m_hits; }

    QLineEdit* findEdit() const { return m_pFind; }
    QLineEdit* replaceEdit() const { return m_pReplace; }
    QCheckBox* matchCase() const { return m_pMatchCase; }
    QCheckBox* wholeWord() const { return m_pWholeWord; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextDocument::FindFlags flags() const;
    QList<QTextCursor> allHits() const;
    void highlight();
    void step(bool backward);

    QPlainTextEdit* m_pEditor;
    std::function<int(QDialog&)> m_runPreview;
    QLineEdit* m_pFind = nullptr;
    QLineEdit* m_pReplace = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QLabel* m_pCount = nullptr;
    int m_hits = 0;
};
