#pragma once

#include <QObject>
#include <QPointer>

#include <string>

#include "panel/editorappearance.h"

class CStoryDiaBar;
class CDiaImport;
class CFocusWriter;
class PublishActions;
class QAction;
class QMenu;
class StoryStepRunner;

// The writing panel's commands for versions, manuscripts, books and the editor's comfort:
// chapter history, one-key formatting, import, book export, backups, distraction-free writing,
// editor font and spacing, the dark theme. Each works through the panel's public operations.
class VersionActions : public QObject {
    Q_OBJECT

public:
    explicit VersionActions(CStoryDiaBar& panel);

    void addToMenu(QMenu* menu);
    const EditorAppearance& appearance() const { return m_appearance; }

    // The story was written to (a chapter text or the block): a backup is due when it closes.
    void noteChanged() { m_changed = true; }
    // The story is about to be closed or replaced: a verified backup when it changed since it
    // was opened. A failure is reported; it never keeps the story from closing.
    void storyClosing();
    // A story was opened or made: nothing to back up yet.
    void storyOpened() { m_changed = false; }

    void showHistory();
    void formatChapter();
    void formatStory();
    void importManuscript();
    void exportBook();
    void backupNow();
    void openBackup();
    void enterFocusMode();
    void zoom(int steps); // 0 resets the size
    void chooseFont();
    void setLineSpacing(int percent);
    void setParagraphSpacing(int pixels);
    void setDarkTheme(bool dark);

    CFocusWriter* focusWriter() const { return m_pFocus; }
    PublishActions* publish() const { return m_pPublish; }

protected:
    // Ctrl+plus, Ctrl+minus and Ctrl+0 size the editor's font; F11 enters distraction-free mode.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected chapter's part and index; false (after telling the user) when none is.
    bool selectedChapter(int& part, int& chapter);
    void saveAndSettle();
    // Lets the background saves finish, so that the file may be read and written here.
    void settle();
    // The key of the chapter open in the editor (GBK), empty when none.
    std::string openKey() const;
    // Replaces the editor's text as one step that Undo reverses.
    void replaceEditorText(const QString& text);
    void applyAppearance();
    // Appends the chapters the dialog split off to part of the story's file. 0, or -1 and why.
    int importOnWorker(int part, const CDiaImport& dialog, std::string& error);

    CStoryDiaBar& m_panel;
    // The editor the filter watches, known without asking the panel: the filter still sees the
    // editor's last events while the panel, already destroyed, deletes its children.
    QPointer<QObject> m_editor;
    EditorAppearance m_appearance;
    bool m_changed = false;
    CFocusWriter* m_pFocus = nullptr;
    StoryStepRunner* m_pSteps = nullptr;
    QAction* m_pDarkAction = nullptr;
    PublishActions* m_pPublish = nullptr;
};
