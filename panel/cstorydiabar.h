#pragma once

#include "commands/commandhandler.h"
#include "panel/core/storysession.h"
#include "story/story.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

struct CompositeSelection;
class CDiaEvent;
class CDiaGroup;
class CDiaRole;
class CDiaSpace;
class CDiaTime;
class GbkFieldGuard;
class Iictclas;
class WritingTools;
class PanelPrompts;
class StoryChange;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class VersionActions;

// The writing panel: the open story, its tree of parts and chapters, the chapter editor, the
// overview and the five editor pages behind a tab strip, and the writing menu's commands.
// It is docked at the bottom of the main frame, which offers it every command first.
class CStoryDiaBar : public QWidget, public CommandHandler {
    Q_OBJECT

public:
    enum Tab { TabEditor, TabOverview, TabTime, TabSpace, TabRole, TabGroup, TabEvent, TabCount };

    // backgroundSaves: saves after changes run on a worker thread (the window's way); without,
    // each save ends before the call returns.
    explicit CStoryDiaBar(QWidget* parent = nullptr, bool backgroundSaves = true);
    ~CStoryDiaBar() override;

    StorySession& session() { return *m_pSession; }
    CStory& story() { return m_pSession->story(); }
    const CStory& story() const { return m_pSession->story(); }
    StoryData& data() { return m_pSession->data(); }
    // Null until a story was created or opened or a view period was set.
    const CompositeSelection* activeSelection() const { return m_pActiveSelection; }

    // Built with the panel from the data files in the current directory; nothing calls it yet.
    const Iictclas& lexer() const { return *m_pLexer; }

    PanelPrompts& prompts() { return *m_pPrompts; }
    void setPrompts(std::unique_ptr<PanelPrompts> prompts);
    // Where UM_PROGRESS and UM_COMPOSITE_REFRESH are posted (the main frame).
    void setMessageTarget(QObject* target) { m_pMessageTarget = target; }
    // The menu the "其他" button pops up; by default the panel's own writing menu.
    void setWritingMenu(QMenu* menu);

    int selectedPart() const { return m_selectedPart; }
    int selectedChapter() const { return m_selectedChapter; }
    bool textDirty() const { return m_textDirty; }

    // Commits the chapter editor's text, then saves the story with progress.
    void SaveAll();
    // Saves what changed, without progress (on the worker thread): the typed text, and the
    // block when it changed. False when there is no file to save to.
    bool saveChanges();
    // True while the panel itself puts a text into the chapter editor (loading, clearing).
    bool loadingEditor() const { return m_loadingEditor; }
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

    QTreeWidget* tree() const { return m_pTree; }
    QTabBar* tabs() const { return m_pTabs; }
    QPlainTextEdit* editor() const { return m_pEditor; }
    QPlainTextEdit* overview() const { return m_pOverview; }
    QLabel* limitLabel() const { return m_pLimitLabel; }
    // How the last save went ("正在保存…", "已保存 …", "保存失败 …").
    QLabel* saveStatus() const { return m_pSaveStatus; }
    // "只读", shown while the story may only be read.
    QLabel* readOnlyNotice() const { return m_pReadOnlyNotice; }
    CDiaTime* timePage() const { return m_pTimePage; }
    CDiaSpace* spacePage() const { return m_pSpacePage; }
    CDiaRole* rolePage() const { return m_pRolePage; }
    CDiaGroup* groupPage() const { return m_pGroupPage; }
    CDiaEvent* eventPage() const { return m_pEventPage; }
    QWidget* currentPage() const;
    // Find, replace, live counts, structure edits, statistics and autosave.
    WritingTools* writingTools() const { return m_pWritingTools; }
    // History, formatting, import, book export, backups and the editor's comfort.
    VersionActions* versions() const { return m_pVersions; }

signals:
    void storyReplaced();
    // A save reached the file and nothing else waits to be saved.
    void saved();

private:
    QWidget* buildEditorTab();
    QWidget* buildSideArea();
    QMenu* buildWritingMenu();
    void fillRecentMenu();
    void popUpWritingMenu();

    void postProgress(int percent);
    void postCompositeRefresh();
    // Makes the chapter items of a part item, once.
    void fillPartChapters(QTreeWidgetItem* partItem);
    CompositeSelection& selection();
    void rebuildActiveSelection(const SpanText& period);

    // Saves the story, asking for a file name when it has none (on the worker thread when it
    // has one, unless wait). Failures other than a cancelled file dialog are reported with
    // their reason. True when the story reached its file or is on its way there.
    bool saveStory(bool wait = false);
    // Shows what the worker finished.
    void collectSaves();
    void showSaveState(const SessionResult& result);
    void showReadOnly();
    StorySession::AskFileName askFileName();
    // Shows the outcome of a save; true when the story reached its file.
    bool showSaved(const SessionResult& result);
    void report(const SessionResult& result);
    // The save before the story is replaced; false when the user keeps the story open instead.
    bool saveBeforeReplacing();
    // Replaces the story with the one in the file; the current one stays when that fails.
    bool loadStoryFile(const QString& path);
    // Commits the editor text of the selected item when it was typed into. For a part the
    // text is kept in the block; true when the block changed and must be saved. A text that
    // cannot be stored is refused with a message and stays in the editor, still to commit.
    bool commitEditorText();
    void storeChapterText(int part, int chapter, const std::string& gbk);
    // The chapter's stored (or pending) text, GBK.
    std::string loadChapterText(int part, int chapter);

    void onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onTreeLabelEdited(QTreeWidgetItem* item);
    void loadItem(QTreeWidgetItem* item);
    void refreshOverview();
    void showEditorLimit(int bytes, int limit);
    void resetSelection();

    std::unique_ptr<StorySession> m_pSession;
    std::unique_ptr<CompositeSelection> m_pSelection;
    const CompositeSelection* m_pActiveSelection = nullptr;
    std::unique_ptr<PanelPrompts> m_pPrompts;
    std::unique_ptr<Iictclas> m_pLexer;
    QObject* m_pMessageTarget = nullptr;

    bool m_textDirty = false;
    int m_selectedPart = -1;
    int m_selectedChapter = -1;
    bool m_fillingTree = false;
    bool m_loadingEditor = false;

    QTreeWidget* m_pTree = nullptr;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPlainTextEdit* m_pEditor = nullptr;
    GbkFieldGuard* m_pEditorGuard = nullptr;
    QLabel* m_pLimitLabel = nullptr;
    QLabel* m_pSaveStatus = nullptr;
    QLabel* m_pReadOnlyNotice = nullptr;
    // The chapter whose stored text cannot be read: the editor shows it read-only.
    bool m_damagedChapter = false;
    QPlainTextEdit* m_pOverview = nullptr;
    CDiaTime* m_pTimePage = nullptr;
    CDiaSpace* m_pSpacePage = nullptr;
    CDiaRole* m_pRolePage = nullptr;
    CDiaGroup* m_pGroupPage = nullptr;
    CDiaEvent* m_pEventPage = nullptr;
    QToolButton* m_pOtherButton = nullptr;
    QToolButton* m_pOpenButton = nullptr;
    QMenu* m_pRecentMenu = nullptr;
    QMenu* m_pOwnWritingMenu = nullptr;
    QMenu* m_pWritingMenu = nullptr;
    WritingTools* m_pWritingTools = nullptr;
    VersionActions* m_pVersions = nullptr;
};
