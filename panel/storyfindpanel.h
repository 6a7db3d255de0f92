#pragma once

#include "panel/core/storyreplace.h"

#include <QWidget>

#include <functional>
#include <vector>

class CStory;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The story-wide find (Ctrl+Shift+F): every hit in the chapter texts, grouped by chapter with
// counts, and in the names and descriptions of the story's records; a click opens the chapter
// at the hit. Replace goes through a preview and is one step that Undo reverses.
class StoryFindPanel : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<CStory&()> story;
        // Puts the typed text on disk before the texts are read or written.
        std::function<void()> commit;
        // Writes the block (chapters that got their first text).
        std::function<void()> saveBlock;
        // After a replace or its undo changed chapter texts.
        std::function<void()> textsChanged;
        // Runs a dialog modally; QDialog::Accepted or Rejected.
        std::function<int(QDialog&)> runDialog;
        std::function<void(const QString&)> message;
    };

    explicit StoryFindPanel(Hooks hooks, QWidget* parent = nullptr);

    // Shows the panel with text to find (empty: keeps the last one).
    void activate(const QString& text = QString());
    // Finds in the whole story and lists the hits; the number of hits.
    int search();
    // Replaces through the preview; the number of changes made.
    int replaceAll();
    // Offers to replace oldName by newName in every chapter text (after a rename); the number
    // of changes made.
    int replaceName(const QString& oldName, const QString& newName);
    // Reverses the last story-wide replace; false when there is none or it failed.
    bool undoReplace();
    bool canUndo() const { return !m_undo.empty(); }

    QLineEdit* findEdit() const { return m_pFind; }
    QLineEdit* replaceEdit() const { return m_pReplace; }
    QCheckBox* regex() const { return m_pRegex; }
    QTreeWidget* results() const { return m_pResults; }

signals:
    // A hit was clicked: the chapter and the hit's byte offset and length in its GBK text.
    void openHit(int part, int chapter, qulonglong offset, qulonglong length);
    // A hit in a record was clicked: its kind (0 place, 1 person, 2 organisation, 3 event).
    void openRecord(int kind, int index);

private:
    FindOptions options() const;
    bool needle(std::string& gbk);
    int applyPlan(ReplacePlan& plan);
    void onActivated(QTreeWidgetItem* item);

    Hooks m_hooks;
    QLineEdit* m_pFind = nullptr;
    QLineEdit* m_pReplace = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pRegex = nullptr;
    QPushButton* m_pUndo = nullptr;
    QLabel* m_pSummary = nullptr;
    QTreeWidget* m_pResults = nullptr;
    ReplaceUndo m_undo;
};
