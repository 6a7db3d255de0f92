#include "panel/cstorydiabar.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "commands/writingmenu.h"
#include "eventview/cdiasetupview.h"
#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/cdiastorynew.h"
#include "panel/cdiatime.h"
#include "panel/core/charactercount.h"
#include "panel/core/compositeselection.h"
#include "panel/core/iictclas.h"
#include "panel/core/storyexport.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/recentfiles.h"
#include "panel/treelabeldelegate.h"
#include "panel/writingtools.h"
#include "story/storymodel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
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
    auto* item = new QTreeWidgetItem(QStringList(GbkText::decodeField(name)));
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

CStoryDiaBar::CStoryDiaBar(QWidget* parent)
    : QWidget(parent)
    , m_pStory(std::make_unique<CStory>())
    , m_pSelection(std::make_unique<CompositeSelection>())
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
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setEditTriggers(
        QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_pTree->setItemDelegate(new TreeLabelDelegate(
        [this](const QString& text) { m_pPrompts->message(this, text); }, m_pTree));
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CStoryDiaBar::onTreeSelection);
    connect(m_pTree, &QTreeWidget::itemChanged, this, &CStoryDiaBar::onTreeLabelEdited);

    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName(QStringLiteral("tabs"));
    for (const char* caption : { "编辑章节", "章节概况", "时间", "空间", "人物", "组织", "事件" })
        m_pTabs->addTab(QString::fromUtf8(caption));
    connect(m_pTabs, &QTabBar::currentChanged, this, &CStoryDiaBar::ShowTabPage);

    m_pOverview = new QPlainTextEdit(this);
    m_pOverview->setObjectName(QStringLiteral("overview"));
    m_pOverview->setReadOnly(true);
    m_pTimePage = new CDiaTime(*this);
    m_pSpacePage = new CDiaSpace(*this);
    m_pRolePage = new CDiaRole(*this);
    m_pGroupPage = new CDiaGroup(*this);
    m_pEventPage = new CDiaEvent(*this);

    m_pStack = new QStackedWidget(this);
    m_pStack->addWidget(buildEditorTab());
    for (QWidget* page : std::initializer_list<QWidget*> {
             m_pOverview, m_pTimePage, m_pSpacePage, m_pRolePage, m_pGroupPage, m_pEventPage })
        m_pStack->addWidget(page);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("写作面板"), this));
    buttons->addWidget(newButton);
    buttons->addWidget(m_pOpenButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(m_pOtherButton);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons, 0, 0);
    layout->addWidget(m_pTree, 1, 0);
    layout->addWidget(m_pTabs, 0, 1);
    layout->addWidget(m_pStack, 1, 1);
    layout->addWidget(buildSideArea(), 0, 2, 2, 1);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 5);
    layout->setColumnStretch(2, 2);
    layout->setRowStretch(1, 1);
    m_pTree->setMinimumWidth(160);
    m_pTabs->setExpanding(false);

    m_pOwnWritingMenu = buildWritingMenu();
    m_pWritingMenu = m_pOwnWritingMenu;
    resetSelection();
    ShowTabPage();
    m_pWritingTools = new WritingTools(*this);
}

// The child widgets go after the story; their last signals must not reach the panel.
CStoryDiaBar::~CStoryDiaBar()
{
    m_pTree->blockSignals(true);
    m_pEditor->blockSignals(true);
}

QWidget* CStoryDiaBar::buildEditorTab()
{
    auto* tab = new QWidget(this);
    m_pEditor = new QPlainTextEdit(tab);
    m_pEditor->setObjectName(QStringLiteral("editor"));
    m_pEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pEditorGuard = guardField(
        m_pEditor, [this](const QString& text) { m_pPrompts->message(this, text); }, 0);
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
    return menu;
}

void CStoryDiaBar::setWritingMenu(QMenu* menu)
{
    m_pWritingMenu = menu ? menu : m_pOwnWritingMenu;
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
        QList<QTreeWidgetItem*> chapters;
        for (int c = 0; c < part.chapterCount; ++c)
            chapters << treeItem(part.chapters[c].name, p, c);
        partItem->addChildren(chapters);
        parts << partItem;
    }
    m_pTree->addTopLevelItems(parts);
    m_fillingTree = false;
    resetSelection();

    QStringList names;
    for (int i = 0; i < story.spaceCount; ++i)
        names << GbkText::decodeField(story.spaces[i].name);
    m_pSpacePage->fillList(names);
    names.clear();
    for (int i = 0; i < story.roleCount; ++i)
        names << GbkText::decodeField(story.roles[i].name);
    m_pRolePage->fillList(names);
    names.clear();
    for (int i = 0; i < story.groupCount; ++i)
        names << GbkText::decodeField(story.groups[i].name);
    m_pGroupPage->fillList(names);
    names.clear();
    for (int i = 0; i < story.eventCount; ++i) {
        if (story.events[i].kind != kEventSystem)
            names << GbkText::decodeField(story.events[i].name);
    }
    m_pEventPage->fillList(names);
}

QString CStoryDiaBar::loadChapterText(int part, int chapter)
{
    const std::string key = data().parts[part].chapters[chapter].key.str();
    const auto pending = m_pendingTexts.find(key);
    if (pending != m_pendingTexts.end())
        return GbkText::decodeLines(pending->second);
    std::string text;
    m_pStory->LoadChapterText(key, text);
    return GbkText::decodeLines(text);
}

void CStoryDiaBar::storeChapterText(int part, int chapter, const std::string& gbk)
{
    StoryChapter& record = data().parts[part].chapters[chapter];
    // The block on disk does not know yet that the chapter has a text.
    m_hasTextUnsaved = m_hasTextUnsaved || record.hasText != 1;
    record.hasText = 1;
    const std::string key = record.key.str();
    if (m_pStory->SaveChapterText(key, gbk) == 0) {
        m_pendingTexts.erase(key);
        return;
    }
    // Kept until the story has a file that takes it; the editor shows it meanwhile.
    m_pendingTexts[key] = gbk;
    if (!m_pStory->Path().empty())
        reportSaveFailure(QStringLiteral("章节文字"));
}

bool CStoryDiaBar::commitEditorText()
{
    if (!m_textDirty || m_selectedPart < 0 || m_selectedPart >= data().partCount)
        return false;
    m_textDirty = false;
    const std::string gbk = GbkText::encodeLines(m_pEditor->toPlainText()).value_or(std::string());
    if (m_selectedChapter >= 0) {
        storeChapterText(m_selectedPart, m_selectedChapter, gbk);
        return false;
    }
    data().parts[m_selectedPart].text.assign(gbk);
    return true;
}

bool CStoryDiaBar::flushPendingTexts()
{
    for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();) {
        if (m_pStory->SaveChapterText(it->first, it->second) != 0)
            return false;
        it = m_pendingTexts.erase(it);
    }
    return true;
}

bool CStoryDiaBar::saveStory()
{
    const bool hadTitle = !data().title.empty();
    bool cancelled = false;
    const CStory::AskFileName ask = [this, &cancelled](
                                        const std::string& suggested, std::string& path) {
        const QString chosen = m_pPrompts->saveStoryPath(this, QString::fromStdString(suggested));
        cancelled = chosen.isEmpty();
        path = chosen.toStdString();
        return !cancelled;
    };
    if (m_pStory->SaveStory(ask) != 0) {
        if (!cancelled && (hadTitle || !m_pStory->Path().empty()))
            reportSaveFailure(QStringLiteral("作品"));
        return false;
    }
    RecentFiles::add(QString::fromStdString(m_pStory->Path()));
    m_hasTextUnsaved = false;
    if (!flushPendingTexts()) {
        reportSaveFailure(QStringLiteral("章节文字"));
        return false;
    }
    emit saved();
    return true;
}

void CStoryDiaBar::reportSaveFailure(const QString& what)
{
    const QFileInfo file(QString::fromStdString(m_pStory->Path()));
    const QFileInfo folder(file.absolutePath());
    QString reason;
    if (!folder.isDir())
        reason = QStringLiteral("文件夹“%1”不存在").arg(folder.absoluteFilePath());
    else if (file.exists() && !file.isWritable())
        reason = QStringLiteral("没有写入文件“%1”的权限").arg(file.absoluteFilePath());
    else if (!file.exists() && !folder.isWritable())
        reason = QStringLiteral("没有在文件夹“%1”中创建文件的权限").arg(folder.absoluteFilePath());
    else if (QStorageInfo(folder.absoluteFilePath()).bytesAvailable() < qint64(kStoryDataSize) * 2)
        reason = QStringLiteral("磁盘空间不足");
    else
        reason = QStringLiteral("文件“%1”无法作为作品数据库写入").arg(file.absoluteFilePath());
    m_pPrompts->message(this,
        QStringLiteral("保存%1失败：%2。\n作品仍在内存中，下次保存时会再试。").arg(what, reason));
}

bool CStoryDiaBar::saveBeforeReplacing()
{
    commitEditorText();
    if (saveStory())
        return true;
    const bool hasContent
        = !data().title.empty() || data().partCount > 0 || !m_pendingTexts.empty();
    if (!hasContent)
        return true;
    return m_pPrompts->confirm(
        this, QStringLiteral("当前作品没有保存到文件，继续将失去未保存的内容。仍要继续吗？"));
}

bool CStoryDiaBar::saveChanges()
{
    if (m_pStory->Path().empty())
        return false;
    if (commitEditorText() || m_hasTextUnsaved)
        return saveStory();
    if (!flushPendingTexts() || !m_pendingTexts.empty())
        return false;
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
        m_pEditor->setPlainText(loadChapterText(p, c));
        m_loadingEditor = false;
        m_pTimePage->showSpan(chapter.span.Start(), chapter.span.End());
        m_selectedPart = p;
        m_selectedChapter = c;
        refreshOverview();
    } else {
        // A part keeps only a short text; the editor says how much of it is used.
        m_pEditorGuard->setByteLimit(0);
        m_loadingEditor = true;
        m_pEditor->setPlainText(GbkText::decodeLines(part.text.str()));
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
    m_pStory->BuildChapterOverview(key, text);
    m_pOverview->setPlainText(GbkText::decodeLines(text));
}

void CStoryDiaBar::onTreeLabelEdited(QTreeWidgetItem* item)
{
    if (m_fillingTree || !item)
        return;
    const std::string name = GbkText::encode(item->text(0)).value_or(std::string());
    StoryModel model(data());
    const int p = itemPart(item);
    const int c = itemChapter(item);
    const bool renamed = c < 0 ? model.RenamePart(p, name) : model.RenameChapter(p, c, name);
    if (renamed)
        saveStory();
}

void CStoryDiaBar::storyChanged()
{
    refreshOverview();
}

void CStoryDiaBar::reloadOtherPages(const QWidget* source)
{
    for (EditorPage* page : std::initializer_list<EditorPage*> { m_pGroupPage, m_pEventPage }) {
        if (page != source)
            page->reload();
    }
}

void CStoryDiaBar::timesSaved()
{
    if (m_selectedPart >= 0 && m_selectedPart < data().partCount) {
        const StoryPart& part = data().parts[m_selectedPart];
        const SpanText& span
            = m_selectedChapter >= 0 ? part.chapters[m_selectedChapter].span : part.span;
        m_pTimePage->showSpan(span.Start(), span.End());
    }
    refreshOverview();
    RefreshComposite();
}

void CStoryDiaBar::rebuildActiveSelection(const SpanText& period)
{
    m_pSelection->periodSpan = period;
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
    m_pStory->Clear();
    m_pendingTexts.clear();
    m_hasTextUnsaved = false;
    m_pActiveSelection = nullptr;
    RefreshStoryTree();
    postCompositeRefresh();
    emit storyReplaced();

    CDiaStoryNew dialog(*m_pPrompts, this);
    if (m_pPrompts->execDialog(dialog) != QDialog::Accepted)
        return;
    auto block = std::make_unique<StoryData>();
    NewStoryBuilder::Build(dialog.answers(), *block);
    data() = *block;
    block.reset();

    RefreshStoryTree();
    saveStory();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RecentFiles::remove(path);
        m_pPrompts->message(this, QStringLiteral("无法打开数据库，可能数据库文件不存在"));
        return false;
    }
    file.close();
    // The current story stays open unless the new one loads.
    auto candidate = std::make_unique<CStory>();
    if (candidate->LoadStory(path.toStdString()) != 0) {
        postProgress(100);
        m_pPrompts->message(
            this, QStringLiteral("无法打开数据库，可能数据库损坏或者不是有效的类型"));
        return false;
    }
    m_pStory = std::move(candidate);
    m_hasTextUnsaved = false;
    m_pendingTexts.clear();
    RecentFiles::add(path);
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
    m_pSelection->SetPeriodClamped(data(), dialog.viewStart(), dialog.viewEnd());
    m_pActiveSelection = m_pSelection.get();
    m_pSelection->RebuildSelection(data());
    postCompositeRefresh();
}

void CStoryDiaBar::countChapter()
{
    const std::string gbk = GbkText::encodeLines(m_pEditor->toPlainText()).value_or(std::string());
    m_pPrompts->message(this, QStringLiteral("本章字数共%1汉字").arg(CharacterCount::Count(gbk)));
}

void CStoryDiaBar::exportStory()
{
    // What is in the editor belongs in the export.
    commitEditorText();
    flushPendingTexts();

    QString folder = m_pPrompts->exportFolder(this);
    if (folder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/output/");
        QDir().mkpath(folder);
        m_pPrompts->message(
            this, QStringLiteral("因为无法显示目录选择对话框，所以会输出到目录\n%1").arg(folder));
    }
    int withText = 0;
    for (int p = 0; p < data().partCount; ++p) {
        for (int c = 0; c < data().parts[p].chapterCount; ++c)
            withText += data().parts[p].chapters[c].hasText == 1 ? 1 : 0;
    }
    const int written = StoryExport::ExportChapters(
        *m_pStory, folder.toStdString(), [this](int percent) { postProgress(percent); });
    if (written < withText) {
        m_pPrompts->message(this,
            QStringLiteral("有%1个章节无法写入文件，请检查目录“%2”是否存在并且可以写入")
                .arg(withText - written)
                .arg(folder));
    }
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
    saveStory();
}
