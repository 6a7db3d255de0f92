#pragma once

#include "panel/core/storyreplace.h"

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CStory;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class FindResultsModel;
class QModelIndex;
class QTreeView;
class StoryStepRunner;

// The story-wide find (Ctrl+Shift+F): every hit in the chapter texts, grouped by chapter with
// counts, and in the names and descriptions of the story's records; a click opens the chapter
// at the hit. Replace goes through a preview and is one step that Undo reverses.
//
// Finding, replacing and undoing walk the chapters a few at a time (StoryStepRunner), so the
// window keeps answering: the first hits show at once, and a replace shows its progress and can
// be cancelled, which leaves every chapter as it was. A chapter whose text changed after it was
// found is left alone and counted; the chapter open in the editor is committed before it is
// touched and shown again after.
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
        // Lets the background saves finish, so that the file may be read and written here.
        std::function<void()> settle;
        // The key of the chapter open in the editor (GBK), empty when none.
        std::function<std::string()> openKey;
        // Shows the open chapter's stored text again.
        std::function<void()> reloadOpen;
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
    // A find, replace or undo is walking the story.
    bool busy() const;

    QLineEdit* findEdit() const { return m_pFind; }
    QLineEdit* replaceEdit() const { return m_pReplace; }
    QCheckBox* regex() const { return m_pRegex; }
    QTreeView* results() const { return m_pResults; }
    FindResultsModel* resultsModel() const { return m_pModel; }
    StoryStepRunner* runner() const { return m_pRunner; }

signals:
    // A hit was clicked: the chapter and the hit's byte offset and length in its GBK text.
    void openHit(int part, int chapter, qulonglong offset, qulonglong length);
    // A hit in a record was clicked: its kind (0 place, 1 person, 2 organisation, 3 event).
    void openRecord(int kind, int index);

private:
    FindOptions options() const;
    bool needle(std::string& gbk);
    int runSearch();
    // Fills plan with the changes of replacing needle in every chapter; false when cancelled or
    // the needle does not compile (told).
    bool planReplace(ReplacePlan& plan, const std::string& needle, const FindOptions& options);
    // Receives the hits of one chapter of a story-wide search, with its text.
    using ChapterHits = std::function<void(
        int part, int chapter, const std::string& text, std::vector<StoryHit>& hits)>;
    // One chapter of a story-wide search as a step's unit: finds needle in chapters[index] and
    // hands its hits to found. False (stop) when the story was replaced meanwhile or the needle
    // does not compile (error says why). The references must outlive the step.
    std::function<bool(int)> searchUnit(const std::vector<std::pair<int, int>>& chapters,
        const std::string& path, const std::string& needle, const FindOptions& options,
        std::string& text, std::string& error, ChapterHits found);
    int applyPlan(ReplacePlan& plan, const QString& notice = QString());
    void onActivated(const QModelIndex& index);
    // Widens the 位置 column so that a group's title shows whole.
    void fitWhere(const QString& title);
    // Commits the chapter if the editor has it open, else lets the background saves finish.
    void prepareChapter(const std::string& key);
    void afterChapterWritten(const std::string& key);

    Hooks m_hooks;
    QLineEdit* m_pFind = nullptr;
    QLineEdit* m_pReplace = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pRegex = nullptr;
    QPushButton* m_pUndo = nullptr;
    QLabel* m_pSummary = nullptr;
    QTreeView* m_pResults = nullptr;
    FindResultsModel* m_pModel = nullptr;
    StoryStepRunner* m_pRunner = nullptr;
    ReplaceUndo m_undo;
    bool m_searching = false;
    bool m_searchAgain = false;
};
