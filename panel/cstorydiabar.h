#pragma once

#include "commands/commandhandler.h"
#include "story/story.h"

#include <QString>
#include <QWidget>

#include <map>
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
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The writing panel: the open story, its tree of parts and chapters, the chapter editor, the
// overview and the five editor pages behind a tab strip, and the writing menu's commands.
// It is docked at the bottom of the main frame, which offers it every command first.
class CStoryDiaBar : public QWidget, public CommandHandler {
    Q_OBJECT

public:
    enum Tab { TabEditor, TabOverview, TabTime, TabSpace, TabRole, TabGroup, TabEvent, TabCount };

    explicit CStoryDiaBar(QWidget* parent = nullptr);
    ~CStoryDiaBar() override;

    CStory& story() { return *m_pStory; }
    const CStory& story() const { return *m_pStory; }
    StoryData& data() { return m_pStory->Data(); }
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
    // Saves what changed, without progress: the typed text, and the story when its block
    // changed (a part's text, a chapter's first text). True when everything reached the file.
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

    void setupComposite();
    void countChapter();
    void exportStory();

    // After a page changed the model: the overview of the selected chapter follows.
    void storyChanged();
    // After a removal whose cascade may have touched them: the organisation and event pages
    // reload the records they show, except the page that removed.
    void reloadOtherPages(const QWidget* source);
    // After the time page re-timed the selection: the page, the overview and the composite
    // view show the new spans.
    void timesSaved();

    bool onCommand(int id) override;
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override;
    void aboutToClose() override;

    QTreeWidget* tree() const { return m_pTree; }
    QTabBar* tabs() const { return m_pTabs; }
    QPlainTextEdit* editor() const { return m_pEditor; }
    QPlainTextEdit* overview() const { return m_pOverview; }
    QLabel* limitLabel() const { return m_pLimitLabel; }
    CDiaTime* timePage() const { return m_pTimePage; }
    CDiaSpace* spacePage() const { return m_pSpacePage; }
    CDiaRole* rolePage() const { return m_pRolePage; }
    CDiaGroup* groupPage() const { return m_pGroupPage; }
    CDiaEvent* eventPage() const { return m_pEventPage; }
    QWidget* currentPage() const;
    // Find, replace, live counts, structure edits, statistics and autosave.
    WritingTools* writingTools() const { return m_pWritingTools; }

signals:
    void storyReplaced();
    // The story and the typed text are on disk.
    void saved();

private:
    QWidget* buildEditorTab();
    QWidget* buildSideArea();
    QMenu* buildWritingMenu();
    void fillRecentMenu();
    void popUpWritingMenu();

    void postProgress(int percent);
    void postCompositeRefresh();
    void rebuildActiveSelection(const SpanText& period);

    // Saves the story, asking for a file name when it has none. Failures other than a cancelled
    // file dialog are reported with their reason. True when the story reached its file.
    bool saveStory();
    // The save before the story is replaced; false when the user keeps the story open instead.
    bool saveBeforeReplacing();
    // Replaces the story with the one in the file; the current one stays when that fails.
    bool loadStoryFile(const QString& path);
    void reportSaveFailure(const QString& what);
    // Commits the editor text of the selected item when it was typed into. For a part the
    // text is kept in the block; true when the block changed and must be saved.
    bool commitEditorText();
    void storeChapterText(int part, int chapter, const std::string& gbk);
    bool flushPendingTexts();
    QString loadChapterText(int part, int chapter);

    void onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onTreeLabelEdited(QTreeWidgetItem* item);
    void loadItem(QTreeWidgetItem* item);
    void refreshOverview();
    void showEditorLimit(int bytes, int limit);
    void resetSelection();

    std::unique_ptr<CStory> m_pStory;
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
    bool m_hasTextUnsaved = false; // a chapter got its first text since the last save
    // Chapter texts that could not be written yet (no file, a failed write), by chapter key;
    // the editor shows them and the next save writes them.
    std::map<std::string, std::string> m_pendingTexts;

    QTreeWidget* m_pTree = nullptr;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPlainTextEdit* m_pEditor = nullptr;
    GbkFieldGuard* m_pEditorGuard = nullptr;
    QLabel* m_pLimitLabel = nullptr;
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
};
