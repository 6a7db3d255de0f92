#pragma once

#include "commands/commandhandler.h"
#include "panel/core/compositelink.h"
#include "panel/core/storycontroller.h"
#include "story/story.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class CDiaEvent;
class CDiaGroup;
class CDiaRole;
class CDiaSpace;
class CDiaTime;
class ChapterEditor;
class ChapterOverview;
class Iictclas;
class PanelMenu;
class PanelPrompts;
class StoryChange;
class StoryTree;
class SyncActions;
class WritingTools;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTreeWidgetItem;
class VersionActions;

// The writing panel: the open story, its tree of parts and chapters, the chapter editor, the
// overview and the five editor pages behind a tab strip, and the writing menu's commands.
// It is docked at the bottom of the main frame, which offers it every command first. The
// story's lifecycle is its StoryController's; the panel shows what that says and forwards what
// the user does.
class CStoryDiaBar : public QWidget, public CommandHandler, private StoryController::Host {
    Q_OBJECT

public:
    enum Tab { TabEditor, TabOverview, TabTime, TabSpace, TabRole, TabGroup, TabEvent, TabCount };

    // backgroundSaves: saves after changes run on a worker thread (the window's way); without,
    // each save ends before the call returns.
    explicit CStoryDiaBar(QWidget* parent = nullptr, bool backgroundSaves = true);
    ~CStoryDiaBar() override;

    StoryController& controller() { return *m_pController; }
    StorySession& session() { return m_pController->session(); }
    CStory& story() { return session().story(); }
    const CStory& story() const { return m_pController->session().story(); }
    StoryData& data() { return session().data(); }
    // Null until a story was created or opened or a view period was set.
    const CompositeSelection* activeSelection() const { return m_composite.active(); }

    // Built with the panel from the data files in the current directory; nothing calls it yet.
    const Iictclas& lexer() const { return *m_pLexer; }

    PanelPrompts& prompts() { return *m_pPrompts; }
    void setPrompts(std::unique_ptr<PanelPrompts> prompts);
    // Where UM_PROGRESS and UM_COMPOSITE_REFRESH are posted (the main frame).
    void setMessageTarget(QObject* target) { m_pMessageTarget = target; }
    // The menu the "其他" button pops up; by default the panel's own writing menu.
    void setWritingMenu(QMenu* menu);

    int selectedPart() const;
    int selectedChapter() const;
    bool textDirty() const;
    // True while a long step (a story-wide replace, formatting, an import, a backup) runs: it
    // holds the story, which must not be closed or opened again meanwhile.
    bool longStepRunning() const;

    // Commits the chapter editor's text, then saves the story with progress.
    void SaveAll();
    // Saves what changed, without progress (on the worker thread): the typed text, and the
    // block when it changed. False when there is no file to save to.
    bool saveChanges();
    // True while the panel itself puts a text into the chapter editor (loading, clearing).
    bool loadingEditor() const;
    void RefreshStoryTree();
    void ShowTabPage();
    void RefreshComposite();
    void SelectEventByName(const QString& name);
    void SelectRoleByName(const QString& name);
    void SelectGroupByName(const QString& name);
    // A click on the composite view: shows the page of the kind (0 event, 1 person,
    // 2 organisation) and selects the record at index there.
    void selectFromComposite(int kind, int index);

    // The buttons 新建, 打开 and 保存.
    void newStory();
    void openStoryWithDialog();
    // Opens a story file (command line, recent files). False when it could not be opened; the
    // user has been told why.
    bool openStory(const QString& path);
    // Offers the recovery copies an earlier close kept (see UnsavedWork).
    void offerRecoveryCopies();

    void setupComposite();
    void countChapter();
    void exportStory();

    // A page changed the model: the story is saved, and the composite view, the other pages
    // the change reached, the time page and the overview show it. source is the page that
    // changed it (it shows the change already).
    void storyChanged(const StoryChange& change, const QWidget* source);

    bool onCommand(int id) override;
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override;
    void aboutToClose() override;

    // The parts the writing tools and versions work with (tests find them by their object
    // names: "tree", "tabs", "editor", "spacePage" …).
    StoryTree* tree() const { return m_pTree; }
    QTabBar* tabs() const { return m_pTabs; }
    QPlainTextEdit* editor() const;
    CDiaSpace* spacePage() const { return m_pSpacePage; }
    CDiaRole* rolePage() const { return m_pRolePage; }
    CDiaGroup* groupPage() const { return m_pGroupPage; }
    CDiaEvent* eventPage() const { return m_pEventPage; }
    // Find, replace, live counts, structure edits, statistics and autosave.
    WritingTools* writingTools() const { return m_pWritingTools; }

signals:
    void storyReplaced();
    // A save reached the file and nothing else waits to be saved.
    void saved();

private:
    // StoryController::Host
    bool commitText() override;
    bool askSavePath(const std::string& suggested, std::string& path) override;
    std::string askOpenPath() override;
    std::string askExportFolder() override;
    bool confirm(const std::string& question) override;
    void message(const std::string& text) override;
    void progress(int percent) override;
    void showSaveStatus(const std::string& text) override;
    void showReadOnly(bool readOnly) override;
    void fileRemembered(const std::string& path) override;
    void fileForgotten(const std::string& path) override;
    void showStory() override;
    void finishReplacing() override;
    void storyOpened() override;
    void storyClosing() override;
    void changesNoted() override;
    void allSaved() override;

    QHBoxLayout* buildButtonRow();
    QWidget* buildSideArea();
    void layOut(QHBoxLayout* buttonRow);
    void showMessage(const QString& text);

    void onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void loadItem(QTreeWidgetItem* item);
    void refreshOverview();
    void showSelectedSpan();
    void resetSelection();
    void fillPageLists();

    std::unique_ptr<StoryController> m_pController;
    CompositeLink m_composite;
    std::unique_ptr<PanelPrompts> m_pPrompts;
    std::unique_ptr<Iictclas> m_pLexer;
    QObject* m_pMessageTarget = nullptr;

    StoryTree* m_pTree = nullptr;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    ChapterEditor* m_pEditor = nullptr;
    QLabel* m_pSaveStatus = nullptr;
    QLabel* m_pReadOnlyNotice = nullptr;
    ChapterOverview* m_pOverview = nullptr;
    CDiaTime* m_pTimePage = nullptr;
    CDiaSpace* m_pSpacePage = nullptr;
    CDiaRole* m_pRolePage = nullptr;
    CDiaGroup* m_pGroupPage = nullptr;
    CDiaEvent* m_pEventPage = nullptr;
    PanelMenu* m_pMenu = nullptr;
    WritingTools* m_pWritingTools = nullptr;
    VersionActions* m_pVersions = nullptr;
    SyncActions* m_pSync = nullptr;
};
