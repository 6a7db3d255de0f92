/*
 * Builds the panel's widgets and connects them in both directions with the story controller: user
 * actions go to the controller, and its Host callbacks come back here to update the widgets.
 * Selecting a tree item loads a part or chapter into the editor, and the time page and overview
 * then follow the editor's part and chapter indexes. An edit made on a page returns through
 * storyChanged, which saves before it refreshes the views the change reaches. Tree, page lists and
 * overview all read the session's one StoryData, so nothing here keeps a second copy. Dialogs go
 * through the replaceable PanelPrompts object.
 */
#include "panel/cstorydiabar.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "eventview/cdiasetupview.h"
#include "panel/cardbutton.h"
#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/cdiastorynew.h"
#include "panel/cdiatime.h"
#include "panel/chaptereditor.h"
#include "panel/chapteroverview.h"
#include "panel/core/iictclas.h"
#include "panel/core/storychange.h"
#include "panel/core/storynotes.h"
#include "panel/core/unsavedwork.h"
#include "panel/gbktext.h"
#include "panel/panelmenu.h"
#include "panel/panelprompts.h"
#include "panel/recentfiles.h"
#include "panel/recentmenu.h"
#include "panel/storysteprunner.h"
#include "panel/storytree.h"
#include "panel/syncactions.h"
#include "panel/versionactions.h"
#include "panel/writingtools.h"
#include "story/storymodel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The object name is more than a label: the constructor finds the "other" button by it, so
// renaming one here means changing the lookup too.
QToolButton* flatButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    return button;
}

// Passes no parent widget beyond the panel reference; the stacked widget takes ownership when the
// constructor adds the page to it.
template <typename Page> Page* namedPage(CStoryDiaBar& panel, const char* name)
{
    auto* page = new Page(panel);
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

} // namespace

// The controller comes first because m_composite's initialiser already asks it for the session. It
// receives the panel as its Host while the widget pointers are still null, so Host callbacks can
// work only after the body below has built the widgets. The refresh lambda reads m_pMessageTarget
// when it runs, so a target set after construction is still used.
CStoryDiaBar::CStoryDiaBar(QWidget* parent, bool backgroundSaves)
    : QWidget(parent)
    , m_pController(std::make_unique<StoryController>(
          static_cast<StoryController::Host&>(*this), backgroundSaves))
    , m_composite(
          m_pController->session(), [this] { postMessage(m_pMessageTarget, UM_COMPOSITE_REFRESH); })
    , m_pPrompts(std::make_unique<PanelPrompts>())
    , m_pLexer(std::make_unique<Iictclas>())
{
    setObjectName(QStringLiteral("writingPanel"));
    setWindowTitle(QStringLiteral("写作面板"));
    const auto message = [this](const QString& text) { showMessage(text); };

    QHBoxLayout* buttonRow = buildButtonRow();
    m_pTree = new StoryTree(session(), message, this);
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CStoryDiaBar::onTreeSelection);
    connect(m_pTree, &StoryTree::renamed, this, [this] { m_pController->save(); });

    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName(QStringLiteral("tabs"));
    m_pTabs->setAccessibleName(QStringLiteral("写作面板的页"));
    // The captions follow the order of the Tab enum and of the pages added to the stack below,
    // because ShowTabPage uses one index for all three. A new page needs a place in each of them.
    for (const char* caption : { "编辑章节", "章节概况", "时间", "空间", "人物", "组织", "事件" })
        m_pTabs->addTab(QString::fromUtf8(caption));
    // Connected after the tabs are added: the first addTab makes its tab current and emits
    // currentChanged, and ShowTabPage would then reach for a stack that does not exist yet.
    connect(m_pTabs, &QTabBar::currentChanged, this, &CStoryDiaBar::ShowTabPage);

    m_pEditor = new ChapterEditor(*m_pController, message, this);
    m_pOverview = new ChapterOverview(this);
    m_pTimePage = namedPage<CDiaTime>(*this, "timePage");
    m_pSpacePage = namedPage<CDiaSpace>(*this, "spacePage");
    m_pRolePage = namedPage<CDiaRole>(*this, "rolePage");
    m_pGroupPage = namedPage<CDiaGroup>(*this, "groupPage");
    m_pEventPage = namedPage<CDiaEvent>(*this, "eventPage");
    CardButton::attach(m_pSpacePage, *this, StoryNotes::Kind::Place);
    CardButton::attach(m_pRolePage, *this, StoryNotes::Kind::Person);
    CardButton::attach(m_pGroupPage, *this, StoryNotes::Kind::Group);
    CardButton::attach(m_pEventPage, *this, StoryNotes::Kind::Event);
    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName(QStringLiteral("pages"));
    for (QWidget* page : std::initializer_list<QWidget*> { m_pEditor, m_pOverview, m_pTimePage,
             m_pSpacePage, m_pRolePage, m_pGroupPage, m_pEventPage })
        m_pStack->addWidget(page);
    layOut(buttonRow);

    m_pVersions = new VersionActions(*this);
    m_pVersions->setObjectName(QStringLiteral("versions"));
    m_pSync = new SyncActions(*this, *m_pVersions);
    // The lookup relies on buildButtonRow having already created the button named "other".
    m_pMenu = new PanelMenu(
        *this, *m_pVersions, *m_pSync, findChild<QToolButton*>(QStringLiteral("other")));
    // The worker says so from its thread; the panel looks on its own.
    session().setSaveNotify([this] {
        // The queued call runs in the panel's own thread, where collect() may touch widgets
        // through the Host callbacks. With the panel as context object, Qt drops calls still
        // waiting when the panel is destroyed.
        QMetaObject::invokeMethod(
            this, [this] { m_pController->collect(); }, Qt::QueuedConnection);
    });
    resetSelection();
    ShowTabPage();
    // Created last, when every other part of the panel exists, and deleted first in the
    // destructor.
    m_pWritingTools = new WritingTools(*this);
}

// The child widgets go after the story; their last signals must not reach the panel.
CStoryDiaBar::~CStoryDiaBar()
{
    // The tools answer focus and editor changes; the widgets going away cause some.
    delete m_pWritingTools;
    // The callback goes before finishSaves(), so that a save ending during that call no longer
    // reaches the panel.
    session().setSaveNotify(nullptr);
    session().finishSaves();
    // The controller is destroyed after this body, and QWidget deletes the child widgets later
    // still. A currentItemChanged from the dying tree would run onTreeSelection against a session
    // that is gone.
    m_pTree->blockSignals(true);
    editor()->blockSignals(true);
}

// The returned layout has no parent until layOut inserts it into the tree column. The two labels
// made here are kept as members because showReadOnly and showSaveStatus change them later.
QHBoxLayout* CStoryDiaBar::buildButtonRow()
{
    auto* newButton = flatButton(QStringLiteral("新建"), "new", this);
    auto* openButton = flatButton(QStringLiteral("打开"), "open", this);
    // Splits the button: its face emits clicked and opens the dialog, while its arrow drops down
    // the recent files.
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* recent = new RecentMenu(openButton);
    openButton->setMenu(recent);
    auto* saveButton = flatButton(QStringLiteral("保存"), "save", this);
    auto* otherButton = flatButton(QStringLiteral("其他"), "other", this);
    connect(newButton, &QToolButton::clicked, this, &CStoryDiaBar::newStory);
    connect(openButton, &QToolButton::clicked, this, &CStoryDiaBar::openStoryWithDialog);
    connect(recent, &RecentMenu::openRequested, this, &CStoryDiaBar::openStory);
    connect(saveButton, &QToolButton::clicked, this, &CStoryDiaBar::SaveAll);

    m_pReadOnlyNotice = new QLabel(QStringLiteral("只读"), this);
    m_pReadOnlyNotice->setObjectName(QStringLiteral("readOnly"));
    m_pReadOnlyNotice->setToolTip(QStringLiteral("这个作品只能阅读：保存时会请您另选一个文件"));
    m_pReadOnlyNotice->setStyleSheet(QStringLiteral("color: #b00; font-weight: bold"));
    // An explicit hide survives the showing of the panel, so the notice stays out of sight until
    // showReadOnly(true).
    m_pReadOnlyNotice->hide();
    m_pSaveStatus = new QLabel(this);
    m_pSaveStatus->setObjectName(QStringLiteral("saveStatus"));
    // The status never asks for room: the first one shown must not widen the tree's column and
    // reflow the editor (nor may reserved room keep the panel from fitting a small window).
    m_pSaveStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("写作面板"), this));
    buttons->addWidget(newButton);
    buttons->addWidget(openButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(otherButton);
    buttons->addWidget(m_pReadOnlyNotice);
    buttons->addStretch();
    buttons->addWidget(m_pSaveStatus);
    return buttons;
}

void CStoryDiaBar::layOut(QHBoxLayout* buttonRow)
{
    // Tree, pages and the side area share the width under a splitter, so that a small window
    // can give the pages more of it.
    const auto column = [this](QWidget* body) {
        // Returns the holder's layout rather than the holder, so that the caller can insert a row
        // above the body; parentWidget() leads back to the holder. Stretch 1 gives the body all
        // the height the row above does not need.
        auto* holder = new QWidget(this);
        auto* stacked = new QVBoxLayout(holder);
        stacked->setContentsMargins(0, 0, 0, 0);
        stacked->setSpacing(2);
        stacked->addWidget(body, 1);
        return stacked;
    };
    QVBoxLayout* treeColumn = column(m_pTree);
    treeColumn->insertLayout(0, buttonRow);
    QVBoxLayout* pageColumn = column(m_pStack);
    pageColumn->insertWidget(0, m_pTabs);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("panelSplitter"));
    QWidget* side = buildSideArea();
    for (QWidget* part : { treeColumn->parentWidget(), pageColumn->parentWidget(), side })
        splitter->addWidget(part);
    // The splitter keeps its parts last to first; looked up by name ("save"), the panel's own
    // buttons must come before the pages' buttons of the same names.
    for (QWidget* part : { side, pageColumn->parentWidget(), treeColumn->parentWidget() })
        part->lower();
    splitter->setChildrenCollapsible(false);
    // Index 2 is the side area, the one part that can be dragged shut; the tree and the pages
    // always keep some width.
    splitter->setCollapsible(2, true);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setStretchFactor(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);
    m_pTree->setMinimumWidth(160);
    m_pTabs->setExpanding(false);
}

// Present and disabled, as the panel has always had them; they do nothing.
QWidget* CStoryDiaBar::buildSideArea()
{
    auto* side = new QWidget(this);
    auto* search = new QPushButton(QStringLiteral("搜索互联网相似章节"), side);
    auto* offline = new QCheckBox(QStringLiteral("禁止与助手服务器通讯"), side);
    auto* results = new QPlainTextEdit(side);
    results->setAccessibleName(QStringLiteral("相似章节"));
    // The list type is spelled out because the three pointers have different classes and no common
    // type could be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*> { search, offline, results })
        widget->setEnabled(false);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(search);
    layout->addWidget(offline);
    layout->addWidget(results);
    return side;
}

QPlainTextEdit* CStoryDiaBar::editor() const
{
    return m_pEditor->edit();
}

int CStoryDiaBar::selectedPart() const
{
    return m_pEditor->part();
}

int CStoryDiaBar::selectedChapter() const
{
    return m_pEditor->chapter();
}

bool CStoryDiaBar::textDirty() const
{
    return m_pEditor->textDirty();
}

// Asks the runner objects themselves instead of keeping a flag. The search covers all descendants
// of the panel, so a runner counts only if it is parented somewhere below it.
bool CStoryDiaBar::longStepRunning() const
{
    const QList<StoryStepRunner*> runners = findChildren<StoryStepRunner*>();
    return std::any_of(runners.begin(), runners.end(),
        [](const StoryStepRunner* runner) { return runner->running(); });
}

bool CStoryDiaBar::loadingEditor() const
{
    return m_pEditor->loading();
}

void CStoryDiaBar::setWritingMenu(QMenu* menu)
{
    m_pMenu->setMenu(menu);
}

// The previous object is destroyed by the assignment, so a reference taken earlier from prompts()
// must not be used afterwards. The new one must not be null, since showMessage and the dialogs
// dereference it unchecked.
void CStoryDiaBar::setPrompts(std::unique_ptr<PanelPrompts> prompts)
{
    m_pPrompts = std::move(prompts);
}

void CStoryDiaBar::showMessage(const QString& text)
{
    m_pPrompts->message(this, text);
}

// Reads the index from the tab bar instead of taking it as an argument, so it serves both as the
// slot for tab changes and as a plain call. The index is -1 when no tab is current, and the stack
// then stays as it is.
void CStoryDiaBar::ShowTabPage()
{
    const int index = m_pTabs->currentIndex();
    if (index < 0 || index >= TabCount)
        return;
    m_pStack->setCurrentIndex(index);
}

// Success is judged by the dirty flag left after the commit, not by commit()'s return value, which
// other methods here use to decide what to save. An editor with nothing to commit counts as
// success.
bool CStoryDiaBar::commitText()
{
    m_pEditor->commit();
    return !m_pEditor->textDirty();
}

// An empty answer means that no file was chosen: path is then emptied as well and false is
// returned.
bool CStoryDiaBar::askSavePath(const std::string& suggested, std::string& path)
{
    const QString chosen = m_pPrompts->saveStoryPath(this, QString::fromStdString(suggested));
    path = chosen.toStdString();
    return !chosen.isEmpty();
}

std::string CStoryDiaBar::askOpenPath()
{
    return m_pPrompts->openStoryPath(this).toStdString();
}

std::string CStoryDiaBar::askExportFolder()
{
    return m_pPrompts->exportFolder(this).toStdString();
}

bool CStoryDiaBar::confirm(const std::string& question)
{
    return m_pPrompts->confirm(this, QString::fromStdString(question));
}

void CStoryDiaBar::message(const std::string& text)
{
    showMessage(QString::fromStdString(text));
}

void CStoryDiaBar::progress(int percent)
{
    postMessage(m_pMessageTarget, UM_PROGRESS, percent);
}

void CStoryDiaBar::showSaveStatus(const std::string& text)
{
    m_pSaveStatus->setText(QString::fromStdString(text));
}

void CStoryDiaBar::showReadOnly(bool readOnly)
{
    m_pReadOnlyNotice->setVisible(readOnly);
}

void CStoryDiaBar::fileRemembered(const std::string& path)
{
    RecentFiles::add(QString::fromStdString(path));
}

void CStoryDiaBar::fileForgotten(const std::string& path)
{
    RecentFiles::remove(QString::fromStdString(path));
}

void CStoryDiaBar::showStory()
{
    m_composite.forget();
    RefreshStoryTree();
}

// storyReplaced goes out after the composite link has been told to show the whole story, so
// listeners do not run ahead of that call.
void CStoryDiaBar::finishReplacing()
{
    m_composite.showWholeStory();
    emit storyReplaced();
}

void CStoryDiaBar::storyOpened()
{
    m_pVersions->storyOpened();
    m_pSync->storyOpened();
}

void CStoryDiaBar::storyClosing()
{
    m_pVersions->storyClosing();
}

void CStoryDiaBar::changesNoted()
{
    m_pVersions->noteChanged();
}

void CStoryDiaBar::allSaved()
{
    emit saved();
}

bool CStoryDiaBar::saveChanges()
{
    // While a sync has the file, nothing here is changed or saved.
    if (m_pSync->busy() || !m_pController->maySaveChanges())
        return false;
    // A text alone goes to its record; the block is written when it changed, also when the
    // text is a chapter's first (its flag is in the block).
    bool blockChanged
        = session().dirty() || (m_pEditor->textDirty() && m_pEditor->firstTextOfChapter());
    // commit() stands on the left so that it always runs; with the operands swapped, a block
    // already marked as changed would skip it and leave the typed text out of the save. The dirty
    // and first-text checks above must come before it, because they describe the text as it was
    // before the commit.
    blockChanged = m_pEditor->commit() || blockChanged;
    return m_pController->saveChanges(blockChanged);
}

void CStoryDiaBar::SaveAll()
{
    m_pController->saveAll();
}

// Leaves the panel as if nothing were selected, with the time page showing today as both start and
// end. It commits nothing, so typed text has to be stored before this is called.
void CStoryDiaBar::resetSelection()
{
    m_pEditor->clear();
    m_pOverview->clear();
    m_pTimePage->showSpan(DayTime::Today(), DayTime::Today());
}

// onTreeSelection ignores changes while the tree is being filled, so the editor, overview and time
// page are reset explicitly here. Their old part and chapter indexes may no longer fit the new
// data.
void CStoryDiaBar::RefreshStoryTree()
{
    m_pTree->fill(data());
    resetSelection();
    fillPageLists();
}

void CStoryDiaBar::fillPageLists()
{
    const StoryData& story = data();
    std::vector<std::string> names;
    for (int i = 0; i < story.spaceCount; ++i)
        names.push_back(story.spaces[i].name.str());
    m_pSpacePage->fillList(names);
    names.clear();
    for (int i = 0; i < story.roleCount; ++i)
        names.push_back(story.roles[i].name.str());
    m_pRolePage->fillList(names);
    names.clear();
    for (int i = 0; i < story.groupCount; ++i)
        names.push_back(story.groups[i].name.str());
    m_pGroupPage->fillList(names);
    names.clear();
    for (int i = 0; i < story.eventCount; ++i) {
        // System events are left out, so a position in this list is not an index into
        // story.events. If event 0 is a system event and event 1 is not, event 1 comes first in
        // the list.
        if (story.events[i].kind != kEventSystem)
            names.push_back(story.events[i].name.str());
    }
    m_pEventPage->fillList(names);
}

// Stores the text of the item being left before the new one is loaded, because loading replaces
// what the editor holds.
void CStoryDiaBar::onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // While the tree is being filled, current-item changes come from the rebuilding and not from
    // the user.
    if (m_pTree->filling())
        return;
    if (previous && m_pEditor->textDirty() && m_pEditor->part() >= 0) {
        if (m_pEditor->commit())
            SaveAll();
        // A text that cannot be stored keeps its item selected, so that nothing is lost.
        if (m_pEditor->textDirty()) {
            // Without the blocker, going back to the previous item would emit currentItemChanged
            // and enter this method again. The early return leaves the editor and its unsaved text
            // untouched.
            const QSignalBlocker blocker(m_pTree);
            m_pTree->setCurrentItem(previous);
            return;
        }
    }
    // Clearing first also covers a null current item and an item whose part index is out of range:
    // both leave the panel empty.
    resetSelection();
    if (current)
        loadItem(current);
}

void CStoryDiaBar::loadItem(QTreeWidgetItem* item)
{
    const int p = StoryTree::itemPart(item);
    const int c = StoryTree::itemChapter(item);
    if (p < 0 || p >= data().partCount)
        return;
    // A chapter index outside the part's chapters selects the part itself. With three chapters, c
    // = 2 loads the last one, while c = -1 shows the part.
    if (c >= 0 && c < data().parts[p].chapterCount) {
        m_pEditor->showChapter(p, c);
        refreshOverview();
    } else {
        m_pEditor->showPart(p);
        m_pOverview->showPart();
    }
    // Has to come last, since showSelectedSpan takes the part and chapter from the editor and not
    // from the item.
    showSelectedSpan();
}

void CStoryDiaBar::showSelectedSpan()
{
    const int p = m_pEditor->part();
    if (p < 0 || p >= data().partCount)
        return;
    const StoryPart& part = data().parts[p];
    const int c = m_pEditor->chapter();
    // A negative chapter index means that the part itself is selected, so its own span is shown.
    const SpanText& span = c >= 0 ? part.chapters[c].span : part.span;
    m_pTimePage->showSpan(span.Start(), span.End());
}

// Does nothing while a part or nothing is selected; loadItem gives the overview its part display
// directly.
void CStoryDiaBar::refreshOverview()
{
    if (m_pEditor->part() < 0 || m_pEditor->chapter() < 0)
        return;
    m_pOverview->showChapter(story(), m_pEditor->part(), m_pEditor->chapter());
}

void CStoryDiaBar::storyChanged(const StoryChange& change, const QWidget* source)
{
    // Marking comes before saving, because saveChanges decides from the session's dirty flag
    // whether the block has to be written.
    session().markChanged();
    SaveAll();
    // An empty path means that the story has no file yet, and so no path to open its notes by.
    if (change.removal() && !story().Path().empty())
        StoryNotes(story().Path()).PruneCards(data()); // the removed record's card goes with it
    if (change.refreshesComposite())
        RefreshComposite();
    // The result is a bit mask, so one change can reload both pages. If both bits are set by a
    // change made on the event page, only the organisation page reloads, as the source is skipped.
    const unsigned reload = change.pagesToReload();
    if ((reload & StoryChange::Organisations) && source != m_pGroupPage)
        m_pGroupPage->reload();
    if ((reload & StoryChange::Events) && source != m_pEventPage)
        m_pEventPage->reload();
    // Re-timing the selection moves its span; the time page shows the new one.
    if (change.touches(StoryChange::Times))
        showSelectedSpan();
    refreshOverview();
}

void CStoryDiaBar::RefreshComposite()
{
    m_composite.refresh();
}

void CStoryDiaBar::newStory()
{
    if (!m_pController->saveBeforeReplacing())
        return;
    // The current story stays, and nothing is refreshed, until the dialog is confirmed.
    CDiaStoryNew dialog(*m_pPrompts, this);
    if (m_pPrompts->execDialog(dialog) != QDialog::Accepted)
        return;
    // The answers fill a separate block, so the open story is not touched before startNew. The
    // block is freed when this method returns, so a reference to it must not be kept.
    auto block = std::make_unique<StoryData>();
    NewStoryBuilder::Build(dialog.answers(), *block);
    m_pController->startNew(*block);
}

void CStoryDiaBar::openStoryWithDialog()
{
    m_pController->openWithDialog();
}

// The path travels on as UTF-8, which is what toStdString produces; the Host callbacks turn such
// strings back with fromStdString.
bool CStoryDiaBar::openStory(const QString& path)
{
    return m_pController->open(path.toStdString());
}

void CStoryDiaBar::setupComposite()
{
    // Without a story the dialog starts from today.
    const bool hasStory = !data().title.empty() || data().partCount > 0;
    CDiaSetupView dialog(hasStory ? &data() : nullptr, this);
    if (m_pPrompts->execDialog(dialog) != QDialog::Accepted)
        return;
    m_composite.showPeriod(dialog.viewStart(), dialog.viewEnd());
}

void CStoryDiaBar::countChapter()
{
    m_pEditor->countChapter();
}

void CStoryDiaBar::exportStory()
{
    m_pController->exportChapters();
}

// ShowTabPage only brings the stack in line with the current tab and does not switch to the event
// page. The caller sets the tab first, as selectFromComposite does; the role and group versions
// work the same way.
void CStoryDiaBar::SelectEventByName(const QString& name)
{
    ShowTabPage();
    m_pEventPage->selectByName(name);
}

void CStoryDiaBar::SelectRoleByName(const QString& name)
{
    ShowTabPage();
    m_pRolePage->selectByName(name);
}

void CStoryDiaBar::SelectGroupByName(const QString& name)
{
    ShowTabPage();
    m_pGroupPage->selectByName(name);
}

// The index counts in the model's arrays, not in the page lists, which is why the record is handed
// on by name. With three roles, kind 1 and index 2 open the role page on the last one, while index
// 3 does nothing. Records of one kind that share a name cannot be told apart this way.
void CStoryDiaBar::selectFromComposite(int kind, int index)
{
    const StoryData& story = data();
    if (kind == 0 && index >= 0 && index < story.eventCount) {
        m_pTabs->setCurrentIndex(TabEvent);
        SelectEventByName(GbkText::decodeField(story.events[index].name));
    } else if (kind == 1 && index >= 0 && index < story.roleCount) {
        m_pTabs->setCurrentIndex(TabRole);
        SelectRoleByName(GbkText::decodeField(story.roles[index].name));
    } else if (kind == 2 && index >= 0 && index < story.groupCount) {
        m_pTabs->setCurrentIndex(TabGroup);
        SelectGroupByName(GbkText::decodeField(story.groups[index].name));
    }
}

// True means that the command was dealt with here, and false that the id is not one of the
// panel's.
bool CStoryDiaBar::onCommand(int id)
{
    switch (id) {
    case ID_SETUP_COMPOSITE:
        setupComposite();
        return true;
    case ID_REFRESH_COMPOSITE:
        RefreshComposite();
        return true;
    case ID_COUNT_CHAPTER:
        countChapter();
        return true;
    case ID_EXPORT_STORY:
        exportStory();
        return true;
    // Ctrl+S: the story is the only document the program saves.
    case ID_FILE_SAVE:
        // While a sync is busy the save is skipped, yet the command still counts as handled.
        if (!m_pSync->busy())
            SaveAll();
        return true;
    default:
        return false;
    }
}

// Lists the same ids as onCommand, so a command added there belongs here too. For other ids the
// two output flags are left as they were.
bool CStoryDiaBar::onUpdateCommand(int id, bool& enabled, bool& checked)
{
    switch (id) {
    case ID_SETUP_COMPOSITE:
    case ID_REFRESH_COMPOSITE:
    case ID_COUNT_CHAPTER:
    case ID_EXPORT_STORY:
    case ID_FILE_SAVE:
        enabled = true;
        checked = false;
        return true;
    default:
        return false;
    }
}

// The sync is waited for first, because saveChanges refuses to work while it is busy. The sync
// actions hear of the closing window only after the controller has closed.
void CStoryDiaBar::aboutToClose()
{
    m_pSync->waitForSync();
    m_pController->close();
    m_pSync->windowClosing();
}

void CStoryDiaBar::offerRecoveryCopies()
{
    // The callback drops openStory's result, since a failure has already been reported to the user
    // by then.
    UnsavedWork::OfferRecovery(
        *this, [this](const std::string& path) { openStory(QString::fromStdString(path)); });
}
