#include "panel/cstorydiabar.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "commands/writingmenu.h"
#include "eventview/cdiasetupview.h"
#include "panel/cardbutton.h"
#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/cdiastorynew.h"
#include "panel/cdiatime.h"
#include "panel/core/charactercount.h"
#include "panel/core/compositeselection.h"
#include "panel/core/iictclas.h"
#include "panel/core/storychange.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/recentfiles.h"
#include "panel/spacedtextlayout.h"
#include "panel/storytreeitem.h"
#include "panel/treelabeldelegate.h"
#include "panel/versionactions.h"
#include "panel/writingtools.h"
#include "story/storymodel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Tree item data: part number × 65536 + chapter number, both 1-based; chapter 0 marks a part.
constexpr int kPartFactor = 65536;

int itemPart(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt() / kPartFactor - 1;
}

int itemChapter(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt() % kPartFactor - 1;
}

QTreeWidgetItem* treeItem(const Text64& name, int part, int chapter)
{
    auto* item = new StoryTreeItem(part, chapter);
    GbkText::setTreeItem(item, name.view());
    item->setData(0, Qt::UserRole, (part + 1) * kPartFactor + (chapter + 1));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QToolButton* flatButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    return button;
}

const char* const kPartOverview = "部涉及的元素太多，不显示。点击章节，可以查看章节概况";

} // namespace

CStoryDiaBar::CStoryDiaBar(QWidget* parent, bool backgroundSaves)
    : QWidget(parent)
    , m_pSession(std::make_unique<StorySession>(backgroundSaves))
    , m_pPrompts(std::make_unique<PanelPrompts>())
    , m_pLexer(std::make_unique<Iictclas>())
{
    setObjectName(QStringLiteral("writingPanel"));
    setWindowTitle(QStringLiteral("写作面板"));

    auto* newButton = flatButton(QStringLiteral("新建"), "new", this);
    m_pOpenButton = flatButton(QStringLiteral("打开"), "open", this);
    m_pOpenButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_pRecentMenu = new QMenu(m_pOpenButton);
    m_pOpenButton->setMenu(m_pRecentMenu);
    auto* saveButton = flatButton(QStringLiteral("保存"), "save", this);
    m_pOtherButton = flatButton(QStringLiteral("其他"), "other", this);
    connect(newButton, &QToolButton::clicked, this, &CStoryDiaBar::newStory);
    connect(m_pOpenButton, &QToolButton::clicked, this, &CStoryDiaBar::openStoryWithDialog);
    connect(m_pRecentMenu, &QMenu::aboutToShow, this, &CStoryDiaBar::fillRecentMenu);
    connect(saveButton, &QToolButton::clicked, this, &CStoryDiaBar::SaveAll);
    connect(m_pOtherButton, &QToolButton::clicked, this, &CStoryDiaBar::popUpWritingMenu);

    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("tree"));
    m_pTree->setAccessibleName(QStringLiteral("部和章节"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setEditTriggers(
        QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_pTree->setItemDelegate(new TreeLabelDelegate(
        [this](const QString& text) { m_pPrompts->message(this, text); }, m_pTree));
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CStoryDiaBar::onTreeSelection);
    connect(m_pTree, &QTreeWidget::itemChanged, this, &CStoryDiaBar::onTreeLabelEdited);
    connect(m_pTree, &QTreeWidget::itemExpanded, this, &CStoryDiaBar::fillPartChapters);

    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName(QStringLiteral("tabs"));
    m_pTabs->setAccessibleName(QStringLiteral("写作面板的页"));
    for (const char* caption : { "编辑章节", "章节概况", "时间", "空间", "人物", "组织", "事件" })
        m_pTabs->addTab(QString::fromUtf8(caption));
    connect(m_pTabs, &QTabBar::currentChanged, this, &CStoryDiaBar::ShowTabPage);

    m_pOverview = new QPlainTextEdit(this);
    m_pOverview->setObjectName(QStringLiteral("overview"));
    m_pOverview->setAccessibleName(QStringLiteral("章节概况"));
    m_pOverview->setReadOnly(true);
    m_pTimePage = new CDiaTime(*this);
    m_pSpacePage = new CDiaSpace(*this);
    m_pRolePage = new CDiaRole(*this);
    m_pGroupPage = new CDiaGroup(*this);
    m_pEventPage = new CDiaEvent(*this);
    CardButton::attach(m_pSpacePage, *this, StoryNotes::Kind::Place);
    CardButton::attach(m_pRolePage, *this, StoryNotes::Kind::Person);
    CardButton::attach(m_pGroupPage, *this, StoryNotes::Kind::Group);
    CardButton::attach(m_pEventPage, *this, StoryNotes::Kind::Event);

    m_pStack = new QStackedWidget(this);
    m_pStack->addWidget(buildEditorTab());
    for (QWidget* page : std::initializer_list<QWidget*> {
             m_pOverview, m_pTimePage, m_pSpacePage, m_pRolePage, m_pGroupPage, m_pEventPage })
        m_pStack->addWidget(page);

    m_pReadOnlyNotice = new QLabel(QStringLiteral("只读"), this);
    m_pReadOnlyNotice->setObjectName(QStringLiteral("readOnly"));
    m_pReadOnlyNotice->setToolTip(QStringLiteral("这个作品只能阅读：保存时会请您另选一个文件"));
    m_pReadOnlyNotice->setStyleSheet(QStringLiteral("color: #b00; font-weight: bold"));
    m_pReadOnlyNotice->hide();
    m_pSaveStatus = new QLabel(this);
    m_pSaveStatus->setObjectName(QStringLiteral("saveStatus"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("写作面板"), this));
    buttons->addWidget(newButton);
    buttons->addWidget(m_pOpenButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(m_pOtherButton);
    buttons->addWidget(m_pReadOnlyNotice);
    buttons->addStretch();
    buttons->addWidget(m_pSaveStatus);

    // Tree, pages and the side area share the width under a splitter, so that a small window
    // can give the pages more of it.
    const auto column = [this](QWidget* body) {
        auto* holder = new QWidget(this);
        auto* stacked = new QVBoxLayout(holder);
        stacked->setContentsMargins(0, 0, 0, 0);
        stacked->setSpacing(2);
        stacked->addWidget(body, 1);
        return stacked;
    };
    QVBoxLayout* treeColumn = column(m_pTree);
    treeColumn->insertLayout(0, buttons);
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
    splitter->setCollapsible(2, true);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setStretchFactor(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);
    m_pTree->setMinimumWidth(160);
    m_pTabs->setExpanding(false);

    m_pVersions = new VersionActions(*this);
    // The worker says so from its thread; the panel looks on its own.
    m_pSession->setSaveNotify([this] {
        QMetaObject::invokeMethod(this, &CStoryDiaBar::collectSaves, Qt::QueuedConnection);
    });

    m_pOwnWritingMenu = buildWritingMenu();
    m_pWritingMenu = m_pOwnWritingMenu;
    resetSelection();
    ShowTabPage();
    m_pWritingTools = new WritingTools(*this);
}

// The child widgets go after the story; their last signals must not reach the panel.
CStoryDiaBar::~CStoryDiaBar()
{
    // The tools answer focus and editor changes; the widgets going away cause some.
    delete m_pWritingTools;
    m_pSession->setSaveNotify(nullptr);
    m_pSession->finishSaves();
    m_pTree->blockSignals(true);
    m_pEditor->blockSignals(true);
}

QWidget* CStoryDiaBar::buildEditorTab()
{
    auto* tab = new QWidget(this);
    m_pEditor = new QPlainTextEdit(tab);
    SpacedTextLayout::install(m_pEditor);
    m_pEditor->setObjectName(QStringLiteral("editor"));
    m_pEditor->setAccessibleName(QStringLiteral("章节文字"));
    m_pEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pEditorGuard = guardField(
        m_pEditor, [this](const QString& text) { m_pPrompts->message(this, text); }, 0);
    m_pEditorGuard->setRoomShown(false); // the limit label below says it
    connect(m_pEditor, &QPlainTextEdit::textChanged, this, [this] { m_textDirty = true; });
    connect(m_pEditorGuard, &GbkFieldGuard::lengthChanged, this, &CStoryDiaBar::showEditorLimit);
    m_pLimitLabel = new QLabel(tab);
    m_pLimitLabel->setObjectName(QStringLiteral("limit"));
    m_pLimitLabel->hide();

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEditor);
    layout->addWidget(m_pLimitLabel);
    return tab;
}

// Present and disabled, as the panel has always had them; they do nothing.
QWidget* CStoryDiaBar::buildSideArea()
{
    auto* side = new QWidget(this);
    auto* search = new QPushButton(QStringLiteral("搜索互联网相似章节"), side);
    auto* offline = new QCheckBox(QStringLiteral("禁止与助手服务器通讯"), side);
    auto* results = new QPlainTextEdit(side);
    results->setAccessibleName(QStringLiteral("相似章节"));
    for (QWidget* widget : std::initializer_list<QWidget*> { search, offline, results })
        widget->setEnabled(false);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(search);
    layout->addWidget(offline);
    layout->addWidget(results);
    return side;
}

QMenu* CStoryDiaBar::buildWritingMenu()
{
    auto* menu = new QMenu(QStringLiteral("写作菜单"), this);
    fillWritingMenu(menu, [this, menu](int id, const QString& text) {
        auto* action = new QAction(text, menu);
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        return action;
    });
    m_pVersions->addToMenu(menu);
    return menu;
}

void CStoryDiaBar::setWritingMenu(QMenu* menu)
{
    m_pWritingMenu = menu ? menu : m_pOwnWritingMenu;
    // The version, book and editor commands act on the panel directly, from any menu.
    if (menu && menu != m_pOwnWritingMenu)
        m_pVersions->addToMenu(menu);
}

void CStoryDiaBar::setPrompts(std::unique_ptr<PanelPrompts> prompts)
{
    m_pPrompts = std::move(prompts);
}

void CStoryDiaBar::popUpWritingMenu()
{
    m_pWritingMenu->popup(m_pOtherButton->mapToGlobal(m_pOtherButton->rect().bottomLeft()));
}

void CStoryDiaBar::fillRecentMenu()
{
    m_pRecentMenu->clear();
    const QStringList paths = RecentFiles::list();
    if (paths.isEmpty()) {
        m_pRecentMenu->addAction(QStringLiteral("（没有最近打开的作品）"))->setEnabled(false);
        return;
    }
    int number = 1;
    for (const QString& path : paths) {
        const QString caption = QStringLiteral("&%1 %2").arg(number++).arg(path);
        connect(m_pRecentMenu->addAction(caption), &QAction::triggered, this,
            [this, path] { openStory(path); });
    }
}

QWidget* CStoryDiaBar::currentPage() const
{
    return m_pStack->currentWidget();
}

void CStoryDiaBar::ShowTabPage()
{
    const int index = m_pTabs->currentIndex();
    if (index < 0 || index >= TabCount)
        return;
    m_pStack->setCurrentIndex(index);
}

void CStoryDiaBar::postProgress(int percent)
{
    postMessage(m_pMessageTarget, UM_PROGRESS, percent);
}

void CStoryDiaBar::postCompositeRefresh()
{
    postMessage(m_pMessageTarget, UM_COMPOSITE_REFRESH);
}

void CStoryDiaBar::resetSelection()
{
    m_loadingEditor = true;
    m_pEditor->clear();
    m_loadingEditor = false;
    m_pEditorGuard->setByteLimit(0);
    // With nothing selected typed text would have nowhere to go.
    m_pEditor->setReadOnly(true);
    m_pOverview->clear();
    m_pTimePage->showSpan(DayTime::Today(), DayTime::Today());
    m_selectedPart = -1;
    m_selectedChapter = -1;
    m_textDirty = false;
}

void CStoryDiaBar::RefreshStoryTree()
{
    m_fillingTree = true;
    m_pTree->clear();
    const StoryData& story = data();
    QList<QTreeWidgetItem*> parts;
    for (int p = 0; p < story.partCount; ++p) {
        const StoryPart& part = story.parts[p];
        QTreeWidgetItem* partItem = treeItem(part.name, p, -1);
        // A full story has 65,536 chapters: a part's items are made when it is first expanded.
        if (part.chapterCount > 0)
            partItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        parts << partItem;
    }
    m_pTree->addTopLevelItems(parts);
    m_fillingTree = false;
    resetSelection();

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
        if (story.events[i].kind != kEventSystem)
            names.push_back(story.events[i].name.str());
    }
    m_pEventPage->fillList(names);
}

void CStoryDiaBar::fillPartChapters(QTreeWidgetItem* partItem)
{
    const int p = itemPart(partItem);
    if (partItem->parent() || partItem->childCount() > 0 || p < 0 || p >= data().partCount)
        return;
    const StoryPart& part = data().parts[p];
    QList<QTreeWidgetItem*> chapters;
    for (int c = 0; c < part.chapterCount; ++c)
        chapters << treeItem(part.chapters[c].name, p, c);
    const bool filling = m_fillingTree;
    m_fillingTree = true;
    partItem->addChildren(chapters);
    m_fillingTree = filling;
}

std::string CStoryDiaBar::loadChapterText(int part, int chapter)
{
    std::string text;
    const SessionResult result = m_pSession->chapterText(part, chapter, text);
    m_damagedChapter = result.failed();
    if (m_damagedChapter) {
        // An empty editor that saves would overwrite what may still be recovered.
        const StoryPart& record = data().parts[part];
        m_pPrompts->message(this,
            QStringLiteral("第%1部“%2”的文字无法读取：%3。\n为了不覆盖它，这一章现在只能阅读。")
                .arg(part + 1)
                .arg(GbkText::decodeField(record.chapters[chapter].name))
                .arg(QString::fromStdString(result.reason)));
    }
    return text;
}

void CStoryDiaBar::storeChapterText(int part, int chapter, const std::string& gbk)
{
    // Without a file the text waits in the session; the editor shows it meanwhile.
    report(m_pSession->storeChapterText(part, chapter, gbk));
    m_pVersions->noteChanged();
}

bool CStoryDiaBar::commitEditorText()
{
    if (!m_textDirty || m_selectedPart < 0 || m_selectedPart >= data().partCount)
        return false;
    // Nothing overwrites a chapter record that could not be read.
    if (m_damagedChapter && m_selectedChapter >= 0)
        return false;
    // The loaded bytes while the text is unchanged; only an edited text is encoded again.
    const std::optional<std::string> gbk = GbkText::readLines(m_pEditor);
    if (!gbk) {
        m_pPrompts->message(
            this, GbkText::unencodableSaveMessage(GbkText::unencodable(m_pEditor->toPlainText())));
        return false;
    }
    m_textDirty = false;
    if (m_selectedChapter >= 0) {
        storeChapterText(m_selectedPart, m_selectedChapter, *gbk);
        return false;
    }
    data().parts[m_selectedPart].text.assign(*gbk);
    m_pSession->markChanged();
    return true;
}

StorySession::AskFileName CStoryDiaBar::askFileName()
{
    return [this](const std::string& suggested, std::string& path) {
        const QString chosen = m_pPrompts->saveStoryPath(this, QString::fromStdString(suggested));
        path = chosen.toStdString();
        return !chosen.isEmpty();
    };
}

bool CStoryDiaBar::showSaved(const SessionResult& result)
{
    showSaveState(result);
    showReadOnly();
    // The block reached the file also when only chapter texts kept in memory failed after it.
    const bool blockSaved
        = result.ok() || (result.failed() && result.subject == SessionResult::Subject::ChapterText);
    if (blockSaved && !m_pSession->path().empty())
        RecentFiles::add(QString::fromStdString(m_pSession->path()));
    report(result);
    return result.ok() || result.status == SessionResult::Status::Saving;
}

bool CStoryDiaBar::saveStory(bool wait)
{
    const StorySession::AskFileName ask = askFileName();
    if (m_pSession->dirty())
        m_pVersions->noteChanged();
    return showSaved(wait ? m_pSession->save(ask) : m_pSession->saveSoon(ask));
}

void CStoryDiaBar::collectSaves()
{
    for (const SessionResult& result : m_pSession->collect()) {
        showSaveState(result);
        report(result);
    }
}

void CStoryDiaBar::showSaveState(const SessionResult& result)
{
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    switch (result.status) {
    case SessionResult::Status::Saving:
        m_pSaveStatus->setText(QStringLiteral("正在保存…"));
        return;
    case SessionResult::Status::Failed:
        if (result.subject != SessionResult::Subject::Export)
            m_pSaveStatus->setText(QStringLiteral("保存失败 %1").arg(now));
        return;
    case SessionResult::Status::Ok:
        if (!m_pSession->dirty())
            emit saved();
        break;
    default:
        return;
    }
    if (result.subject == SessionResult::Subject::Export)
        return;
    // After a commit the story is safe in the journal; the file alone holds it once whole.
    if (result.whole || !m_pSession->saving())
        m_pSaveStatus->setText(QStringLiteral("已保存 %1，文件已完整").arg(now));
    else
        m_pSaveStatus->setText(QStringLiteral("已保存 %1，正在写入文件…").arg(now));
}

void CStoryDiaBar::showReadOnly()
{
    m_pReadOnlyNotice->setVisible(m_pSession->readOnly());
}

void CStoryDiaBar::report(const SessionResult& result)
{
    if (result.failed() || result.status == SessionResult::Status::Missing
        || result.status == SessionResult::Status::NotAStory) {
        m_pPrompts->message(this, QString::fromStdString(result.message()));
    }
    if (!result.historyKept)
        m_pPrompts->message(this, QString::fromStdString(result.historyMessage()));
}

bool CStoryDiaBar::saveBeforeReplacing()
{
    commitEditorText();
    if (saveStory(true)) {
        m_pVersions->storyClosing();
        return true;
    }
    if (!m_pSession->hasContent())
        return true;
    return m_pPrompts->confirm(
        this, QStringLiteral("当前作品没有保存到文件，继续将失去未保存的内容。仍要继续吗？"));
}

bool CStoryDiaBar::saveChanges()
{
    if (m_pSession->path().empty() || m_pSession->readOnly())
        return false;
    // A text alone goes to its record; the block is written when it changed, also when the
    // text is a chapter's first (its flag is in the block).
    bool blockChanged = m_pSession->dirty();
    if (m_textDirty && m_selectedPart >= 0 && m_selectedPart < data().partCount
        && m_selectedChapter >= 0 && m_selectedChapter < data().parts[m_selectedPart].chapterCount)
        blockChanged
            = blockChanged || data().parts[m_selectedPart].chapters[m_selectedChapter].hasText != 1;
    blockChanged = commitEditorText() || blockChanged;
    if (blockChanged)
        return saveStory();
    if (!m_pSession->dirty())
        emit saved();
    return true;
}

void CStoryDiaBar::SaveAll()
{
    postProgress(0);
    commitEditorText();
    postProgress(20);
    saveStory();
    postProgress(90);
    postProgress(100);
}

void CStoryDiaBar::onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (m_fillingTree)
        return;
    if (previous && m_textDirty && m_selectedPart >= 0) {
        if (commitEditorText())
            SaveAll();
        // A text that cannot be stored keeps its item selected, so that nothing is lost.
        if (m_textDirty) {
            const QSignalBlocker blocker(m_pTree);
            m_pTree->setCurrentItem(previous);
            return;
        }
    }
    resetSelection();
    if (current)
        loadItem(current);
}

void CStoryDiaBar::loadItem(QTreeWidgetItem* item)
{
    const int p = itemPart(item);
    const int c = itemChapter(item);
    if (p < 0 || p >= data().partCount)
        return;
    const StoryPart& part = data().parts[p];
    m_pEditor->setReadOnly(false);
    if (c >= 0 && c < part.chapterCount) {
        const StoryChapter& chapter = part.chapters[c];
        m_pEditorGuard->setByteLimit(0);
        m_loadingEditor = true;
        GbkText::showLines(m_pEditor, loadChapterText(p, c));
        m_loadingEditor = false;
        m_pEditor->setReadOnly(m_damagedChapter);
        m_pTimePage->showSpan(chapter.span.Start(), chapter.span.End());
        m_selectedPart = p;
        m_selectedChapter = c;
        refreshOverview();
    } else {
        // A part keeps only a short text; the editor says how much of it is used.
        m_pEditorGuard->setByteLimit(0);
        m_loadingEditor = true;
        GbkText::showLines(m_pEditor, part.text.view());
        m_loadingEditor = false;
        m_pEditorGuard->setByteLimit(GbkFieldGuard::kFieldBytes);
        m_pOverview->setPlainText(QString::fromUtf8(kPartOverview));
        m_pTimePage->showSpan(part.span.Start(), part.span.End());
        m_selectedPart = p;
        m_selectedChapter = -1;
    }
    m_textDirty = false;
}

void CStoryDiaBar::showEditorLimit(int bytes, int limit)
{
    if (limit <= 0) {
        m_pLimitLabel->hide();
        return;
    }
    m_pLimitLabel->setText(QStringLiteral("部的文字最多%1字节（%2个汉字），已用%3字节")
                               .arg(limit)
                               .arg(limit / 2)
                               .arg(bytes));
    m_pLimitLabel->show();
}

void CStoryDiaBar::refreshOverview()
{
    if (m_selectedPart < 0 || m_selectedChapter < 0)
        return;
    const std::string key = data().parts[m_selectedPart].chapters[m_selectedChapter].key.str();
    std::string text;
    story().BuildChapterOverview(key, text);
    m_pOverview->setPlainText(GbkText::decodeLines(text));
}

void CStoryDiaBar::onTreeLabelEdited(QTreeWidgetItem* item)
{
    if (m_fillingTree || !item)
        return;
    const QVariant stored = item->data(0, GbkText::kBytesRole);
    const std::optional<std::string> name = GbkText::treeItem(item);
    if (!name) {
        const QString bad = GbkText::unencodable(item->text(0));
        const QSignalBlocker blocker(m_pTree);
        GbkText::setTreeItem(item, stored.toByteArray().toStdString());
        m_pPrompts->message(this, GbkText::unencodableSaveMessage(bad));
        return;
    }
    if (stored.isValid() && stored.toByteArray().toStdString() == *name)
        return; // the label as stored: nothing to rename
    StoryModel model(data());
    const int p = itemPart(item);
    const int c = itemChapter(item);
    const bool renamed = c < 0 ? model.RenamePart(p, *name) : model.RenameChapter(p, c, *name);
    if (!renamed)
        return;
    m_pSession->markChanged();
    const Text64& saved = c < 0 ? data().parts[p].name : data().parts[p].chapters[c].name;
    {
        const QSignalBlocker blocker(m_pTree);
        GbkText::setTreeItem(item, saved.view());
    }
    saveStory();
}

void CStoryDiaBar::storyChanged(const StoryChange& change, const QWidget* source)
{
    m_pSession->markChanged();
    SaveAll();
    if (change.refreshesComposite())
        RefreshComposite();
    const unsigned reload = change.pagesToReload();
    if ((reload & StoryChange::Organisations) && source != m_pGroupPage)
        m_pGroupPage->reload();
    if ((reload & StoryChange::Events) && source != m_pEventPage)
        m_pEventPage->reload();
    // Re-timing the selection moves its span; the time page shows the new one.
    if (change.touches(StoryChange::Times) && m_selectedPart >= 0
        && m_selectedPart < data().partCount) {
        const StoryPart& part = data().parts[m_selectedPart];
        const SpanText& span
            = m_selectedChapter >= 0 ? part.chapters[m_selectedChapter].span : part.span;
        m_pTimePage->showSpan(span.Start(), span.End());
    }
    refreshOverview();
}

// The selection (8 MB) is made when a story first needs one, not with the panel.
CompositeSelection& CStoryDiaBar::selection()
{
    if (!m_pSelection)
        m_pSelection = std::make_unique<CompositeSelection>();
    return *m_pSelection;
}

void CStoryDiaBar::rebuildActiveSelection(const SpanText& period)
{
    selection().periodSpan = period;
    m_pActiveSelection = m_pSelection.get();
    m_pSelection->RebuildSelection(data());
}

void CStoryDiaBar::RefreshComposite()
{
    if (!m_pActiveSelection)
        return;
    m_pSelection->RebuildSelection(data());
    postCompositeRefresh();
}

void CStoryDiaBar::newStory()
{
    if (!saveBeforeReplacing())
        return;
    // The current story stays, and nothing is refreshed, until the dialog is confirmed.
    CDiaStoryNew dialog(*m_pPrompts, this);
    if (m_pPrompts->execDialog(dialog) != QDialog::Accepted)
        return;
    m_pSession->clear();
    showReadOnly();
    m_pActiveSelection = nullptr;
    auto block = std::make_unique<StoryData>();
    NewStoryBuilder::Build(dialog.answers(), *block);
    m_pSession->replaceBlock(*block);
    block.reset();

    RefreshStoryTree();
    saveStory(true);
    m_pVersions->storyOpened();
    rebuildActiveSelection(data().span);
    postCompositeRefresh();
    emit storyReplaced();
}

void CStoryDiaBar::openStoryWithDialog()
{
    postProgress(0);
    if (!saveBeforeReplacing()) {
        postProgress(100);
        return;
    }
    postProgress(50);
    const QString path = m_pPrompts->openStoryPath(this);
    if (!path.isEmpty())
        loadStoryFile(path);
    postProgress(100);
}

bool CStoryDiaBar::openStory(const QString& path)
{
    postProgress(0);
    if (!saveBeforeReplacing()) {
        postProgress(100);
        return false;
    }
    postProgress(50);
    const bool opened = loadStoryFile(path);
    postProgress(100);
    return opened;
}

bool CStoryDiaBar::loadStoryFile(const QString& path)
{
    // The current story stays open unless the new one loads.
    const SessionResult result = m_pSession->open(path.toStdString());
    if (result.status == SessionResult::Status::Missing) {
        RecentFiles::remove(path);
        report(result);
        return false;
    }
    if (!result.ok()) {
        postProgress(100);
        report(result);
        return false;
    }
    RecentFiles::add(path);
    m_pVersions->storyOpened();
    showReadOnly();
    RefreshStoryTree();
    postProgress(90);
    rebuildActiveSelection(data().span);
    postCompositeRefresh();
    postProgress(95);
    emit storyReplaced();
    return true;
}

void CStoryDiaBar::setupComposite()
{
    // Without a story the dialog starts from today.
    const bool hasStory = !data().title.empty() || data().partCount > 0;
    CDiaSetupView dialog(hasStory ? &data() : nullptr, this);
    if (m_pPrompts->execDialog(dialog) != QDialog::Accepted)
        return;
    selection().SetPeriodClamped(data(), dialog.viewStart(), dialog.viewEnd());
    m_pActiveSelection = m_pSelection.get();
    m_pSelection->RebuildSelection(data());
    postCompositeRefresh();
}

void CStoryDiaBar::countChapter()
{
    // What is stored is counted: the loaded bytes while the text is unchanged.
    const std::optional<std::string> gbk = GbkText::readLines(m_pEditor);
    if (!gbk) {
        m_pPrompts->message(
            this, GbkText::unencodableSaveMessage(GbkText::unencodable(m_pEditor->toPlainText())));
        return;
    }
    m_pPrompts->message(this, QStringLiteral("本章字数共%1汉字").arg(CharacterCount::Count(*gbk)));
}

void CStoryDiaBar::exportStory()
{
    // What is in the editor belongs in the export; a text that cannot be stored stops it.
    commitEditorText();
    if (m_textDirty)
        return;
    if (m_pSession->path().empty()) {
        m_pPrompts->message(this, QStringLiteral("作品还没有保存到文件，请先保存作品再输出章节"));
        return;
    }
    const QString folder = m_pPrompts->exportFolder(this);
    if (folder.isEmpty())
        return; // cancelled
    report(m_pSession->exportChapters(
        folder.toStdString(), [this](int percent) { postProgress(percent); }));
}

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
        SaveAll();
        return true;
    default:
        return false;
    }
}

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

void CStoryDiaBar::aboutToClose()
{
    commitEditorText();
    if (m_pSession->dirty())
        m_pVersions->noteChanged();
    if (showSaved(m_pSession->close(askFileName())))
        m_pVersions->storyClosing();
}
