#include "panel/writingtools.h"

#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/core/recordrename.h"
#include "panel/core/storystructure.h"
#include "panel/core/writingsettings.h"
#include "panel/core/writingstats.h"
#include "panel/cstorydiabar.h"
#include "panel/editorpage.h"
#include "panel/findbar.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/renamedialog.h"
#include "panel/storyfindpanel.h"
#include "panel/writingstatsdialog.h"

#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const kPanelTitle = "写作面板";

std::string lineGbk(const QString& text)
{
    return GbkText::encode(text).value_or(std::string());
}

} // namespace

WritingTools::WritingTools(CStoryDiaBar& panel)
    : QObject(&panel)
    , m_panel(panel)
    , m_live(WritingSettings::CountFullWidthSpaces())
{
    setObjectName(QStringLiteral("writingTools"));
    QPlainTextEdit* editor = panel.editor();
    auto* layout = qobject_cast<QVBoxLayout*>(editor->parentWidget()->layout());
    m_pFindBar = new FindBar(
        editor, [this](QDialog& dialog) { return m_panel.prompts().execDialog(dialog); },
        editor->parentWidget());
    m_pStatus = new QLabel(editor->parentWidget());
    m_pStatus->setObjectName(QStringLiteral("status"));
    m_pStatus->setAccessibleName(QStringLiteral("字数"));
    auto* statsButton = new QToolButton(editor->parentWidget());
    statsButton->setObjectName(QStringLiteral("statistics"));
    statsButton->setText(QStringLiteral("写作统计"));
    statsButton->setAutoRaise(true);
    connect(statsButton, &QToolButton::clicked, this, &WritingTools::showStatistics);
    if (layout) {
        layout->insertWidget(0, m_pFindBar);
        auto* statusRow = new QHBoxLayout;
        statusRow->addWidget(m_pStatus, 1);
        statusRow->addWidget(statsButton);
        layout->addLayout(statusRow);
    }

    m_pStatusTimer = new QTimer(this);
    m_pStatusTimer->setSingleShot(true);
    m_pStatusTimer->setInterval(0);
    connect(m_pStatusTimer, &QTimer::timeout, this, &WritingTools::updateStatus);
    m_pAutosave = new QTimer(this);
    m_pAutosave->setSingleShot(true);
    connect(m_pAutosave, &QTimer::timeout, this, &WritingTools::autosave);

    connect(
        editor->document(), &QTextDocument::contentsChange, this, &WritingTools::onContentsChange);
    connect(editor, &QPlainTextEdit::selectionChanged, this, &WritingTools::updateSelectionCount);
    connect(&panel, &CStoryDiaBar::saved, this, [this] {
        // What was typed while the save ran is still to come.
        setUnsaved(m_panel.textDirty());
        if (m_pStats && m_pStats->Dirty())
            m_pStats->Save();
    });
    connect(&panel, &CStoryDiaBar::storyReplaced, this, &WritingTools::onStoryReplaced);
    connect(qApp, &QApplication::focusChanged, this, [this, editor](QWidget* old, QWidget* now) {
        if (old == editor && now != editor)
            autosave();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            autosave();
    });

    const auto shortcut = [this, &panel](const QKeySequence& keys, auto slot) {
        auto* key = new QShortcut(keys, &panel);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(key, &QShortcut::activated, this, slot);
        return key;
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        m_panel.tabs()->setCurrentIndex(CStoryDiaBar::TabEditor);
        m_pFindBar->activate();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        [this] { storyFind()->activate(m_panel.editor()->textCursor().selectedText()); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { m_pFindBar->findNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_pFindBar->findPrevious(); });

    QTreeWidget* tree = panel.tree();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &WritingTools::showTreeMenu);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->installEventFilter(this);
    // Connected after the panel's own handler, so the chapter has been loaded by then.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        m_liveKey = currentKey();
        scheduleStatus();
    });
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_treeCounts)
            QTimer::singleShot(0, this, &WritingTools::refillTreeCounts);
    });

    // Each editor page's list offers to rename the selected record.
    const std::pair<EditorPage*, int> pages[] = { { panel.spacePage(), CStoryDiaBar::TabSpace },
        { panel.rolePage(), CStoryDiaBar::TabRole }, { panel.groupPage(), CStoryDiaBar::TabGroup },
        { panel.eventPage(), CStoryDiaBar::TabEvent } };
    for (const auto& [page, tab] : pages) {
        QListWidget* list = page->list();
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, tab = tab](const QPoint& at) {
                if (!list->itemAt(at))
                    return;
                QMenu menu(list);
                menu.addAction(
                    QStringLiteral("改名…"), this, [this, tab] { renameSelectedRecord(tab); });
                menu.exec(list->viewport()->mapToGlobal(at));
            });
    }

    resetLiveCount();
    updateStatus();
}

WritingTools::~WritingTools()
{
    delete m_pStoryFind;
}

bool WritingTools::renameSelectedRecord(int tab)
{
    EditorPage* pages[]
        = { m_panel.spacePage(), m_panel.rolePage(), m_panel.groupPage(), m_panel.eventPage() };
    const RecordRename::Kind kinds[] = { RecordRename::Place, RecordRename::Person,
        RecordRename::Organisation, RecordRename::Event };
    const int k = tab - CStoryDiaBar::TabSpace;
    if (k < 0 || k > 3)
        return false;
    EditorPage* page = pages[k];
    const QList<QListWidgetItem*> selected = page->list()->selectedItems();
    if (selected.isEmpty())
        return false;
    QListWidgetItem* item = selected.front();
    const QString oldName = item->text();
    const std::string oldGbk = GbkText::encode(oldName).value_or(std::string());
    const int index = kinds[k] == RecordRename::Event ? m_panel.story().FindEventByName(oldGbk)
                                                      : page->list()->row(item);
    RenameDialog dialog(oldName, &m_panel);
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    const QString newName = dialog.newName();
    const std::optional<std::string> newGbk = GbkText::encode(newName);
    if (!newGbk) {
        m_panel.prompts().message(&m_panel, QStringLiteral("新名称中有无法保存的字符"));
        return false;
    }
    commitBeforeEdit();
    const RenameResult result = RecordRename::Rename(m_panel.data(), kinds[k], index, *newGbk);
    if (result != RenameResult::Ok) {
        if (result != RenameResult::Unchanged)
            m_panel.prompts().message(&m_panel, QString::fromUtf8(RecordRename::Message(result)));
        return false;
    }
    saveBlock();
    m_panel.RefreshStoryTree();
    m_panel.tabs()->setCurrentIndex(tab);
    const QString stored = GbkText::decodeField([&]() -> const Text64& {
        const StoryData& data = m_panel.data();
        switch (kinds[k]) {
        case RecordRename::Place:
            return data.spaces[index].name;
        case RecordRename::Person:
            return data.roles[index].name;
        case RecordRename::Organisation:
            return data.groups[index].name;
        default:
            return data.events[index].name;
        }
    }());
    page->selectByName(stored);
    m_panel.RefreshComposite();
    offerRenameThroughTexts(oldName, stored);
    return true;
}

StoryFindPanel* WritingTools::storyFind()
{
    if (m_pStoryFind)
        return m_pStoryFind;
    StoryFindPanel::Hooks hooks;
    hooks.story = [this]() -> CStory& { return m_panel.story(); };
    hooks.commit = [this] {
        m_panel.saveChanges();
        // The texts are read and written here: the worker must be done with the file.
        m_panel.session().finishSaves();
    };
    hooks.saveBlock = [this] { saveBlock(); };
    hooks.textsChanged = [this] { textsChanged(); };
    hooks.runDialog = [this](QDialog& dialog) { return m_panel.prompts().execDialog(dialog); };
    hooks.message = [this](const QString& text) { m_panel.prompts().message(&m_panel, text); };
    m_pStoryFind = new StoryFindPanel(hooks, &m_panel);
    connect(m_pStoryFind, &StoryFindPanel::openHit, this, &WritingTools::openHit);
    connect(m_pStoryFind, &StoryFindPanel::openRecord, this, [this](int kind, int index) {
        const StoryData& data = m_panel.data();
        if (kind == 0 && index < data.spaceCount) {
            m_panel.tabs()->setCurrentIndex(CStoryDiaBar::TabSpace);
            m_panel.spacePage()->selectByName(GbkText::decodeField(data.spaces[index].name));
            return;
        }
        // The composite view's kinds: 0 event, 1 person, 2 organisation.
        const int composite[] = { -1, 1, 2, 0 };
        m_panel.selectFromComposite(composite[kind], index);
    });
    return m_pStoryFind;
}

std::string WritingTools::currentKey() const
{
    int part = -1, chapter = -1;
    if (!chapterSelected(part, chapter))
        return {};
    return m_panel.data().parts[part].chapters[chapter].key.str();
}

bool WritingTools::chapterSelected(int& part, int& chapter) const
{
    part = m_panel.selectedPart();
    chapter = m_panel.selectedChapter();
    const StoryData& data = m_panel.story().Data();
    return part >= 0 && part < data.partCount && chapter >= 0
        && chapter < data.parts[part].chapterCount;
}

void WritingTools::resetLiveCount()
{
    QTextDocument* document = m_panel.editor()->document();
    std::vector<std::string> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.push_back(lineGbk(block.text()));
    m_live.Reset(std::vector<std::string_view>(lines.begin(), lines.end()));
    m_blocks = document->blockCount();
}

void WritingTools::onContentsChange(int position, int removed, int added)
{
    const long long before = m_live.Total();
    // The panel replaces the editor's text: the chapter that was there keeps its last count.
    if (m_panel.loadingEditor() && !m_liveKey.empty()) {
        m_counts[m_liveKey] = before;
        m_liveKey.clear();
    }
    QTextDocument* document = m_panel.editor()->document();
    // The blocks the change touched now, and how many blocks they replaced.
    const QTextBlock first = document->findBlock(position);
    QTextBlock last = document->findBlock(position + added);
    if (!last.isValid())
        last = document->lastBlock();
    const int firstNumber = first.isValid() ? first.blockNumber() : 0;
    const int now = last.blockNumber() - firstNumber + 1;
    const int replaced = now - (document->blockCount() - m_blocks);
    std::vector<std::string> lines;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        lines.push_back(lineGbk(block.text()));
        if (block == last)
            break;
    }
    if (!first.isValid() || replaced < 0
        || !m_live.Replace(
            firstNumber, replaced, std::vector<std::string_view>(lines.begin(), lines.end()))) {
        resetLiveCount();
    }
    m_blocks = document->blockCount();
    if (removed == 0 && added == 0)
        return;
    scheduleStatus();
    if (m_panel.loadingEditor() || m_panel.editor()->isReadOnly())
        return;
    ensureStats();
    if (m_pStats)
        m_pStats->Record(m_live.Total() - before);
    setUnsaved(true);
    const int seconds = WritingSettings::AutosaveSeconds();
    if (seconds > 0)
        m_pAutosave->start(seconds * 1000);
}

void WritingTools::updateSelectionCount()
{
    const QString selected = m_panel.editor()->textCursor().selectedText();
    m_selectionCount = selected.isEmpty()
        ? 0
        : LiveCount::Count(lineGbk(selected), WritingSettings::CountFullWidthSpaces());
    scheduleStatus();
}

void WritingTools::scheduleStatus()
{
    m_pStatusTimer->start();
}

long long WritingTools::storyCount() const
{
    const std::string& key = m_liveKey;
    long long total = 0;
    for (const auto& [chapter, count] : m_counts)
        total += chapter == key ? 0 : count;
    return total + (key.empty() ? 0 : m_live.Total());
}

void WritingTools::updateStatus()
{
    QString text = QStringLiteral("本章字数共%1汉字").arg(m_live.Total());
    if (m_selectionCount > 0)
        text += QStringLiteral("　选中%1字").arg(m_selectionCount);
    text += QStringLiteral("　全书%1字").arg(storyCount());
    if (m_pStats)
        text += QStringLiteral("　今日%1字").arg(std::max(0LL, m_pStats->Today().net()));
    m_pStatus->setText(text);
    if (m_treeCounts)
        refillTreeCounts();
}

void WritingTools::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    const QString title
        = QString::fromUtf8(kPanelTitle) + (unsaved ? QStringLiteral("*") : QString());
    m_panel.setWindowTitle(title);
    for (QWidget* widget = m_panel.parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(widget)) {
            dock->setWindowTitle(title);
            break;
        }
    }
}

void WritingTools::autosave()
{
    m_pAutosave->stop();
    if (!m_unsaved && !m_panel.textDirty())
        return;
    if (m_panel.saveChanges())
        setUnsaved(false);
}

void WritingTools::onStoryReplaced()
{
    m_pAutosave->stop();
    setUnsaved(false);
    m_pStats.reset();
    m_statsPath.clear();
    m_liveKey.clear();
    recountStory();
    ensureStats();
    resetLiveCount();
    updateStatus();
}

void WritingTools::recountStory()
{
    m_counts.clear();
    StorySession& session = m_panel.session();
    session.finishSaves();
    const StoryData& data = session.data();
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    std::string text;
    for (int p = 0; p < data.partCount; ++p) {
        for (int c = 0; c < data.parts[p].chapterCount; ++c) {
            if (session.chapterText(p, c, text).ok() && !text.empty())
                m_counts[data.parts[p].chapters[c].key.str()] = LiveCount::Count(text, spaces);
        }
    }
}

WritingStats* WritingTools::todayStats()
{
    ensureStats();
    scheduleStatus();
    return m_pStats.get();
}

void WritingTools::ensureStats()
{
    const std::string path = m_panel.session().path();
    if (path.empty() || path == m_statsPath)
        return;
    if (m_pStats && m_pStats->Dirty())
        m_pStats->Save();
    m_statsPath = path;
    m_pStats = std::make_unique<WritingStats>(WritingStats::DefaultFolder(), path);
    m_pStats->Load();
}

void WritingTools::showStatistics()
{
    ensureStats();
    if (!m_pStats) {
        m_panel.prompts().message(&m_panel, QStringLiteral("作品还没有保存到文件，没有统计"));
        return;
    }
    WritingStatsDialog dialog(*m_pStats, &m_panel);
    m_panel.prompts().execDialog(dialog);
}

void WritingTools::setTreeCounts(bool shown)
{
    m_treeCounts = shown;
    QTreeWidget* tree = m_panel.tree();
    tree->setColumnCount(shown ? 2 : 1);
    if (shown)
        refillTreeCounts();
}

void WritingTools::refillTreeCounts()
{
    if (!m_treeCounts)
        return;
    QTreeWidget* tree = m_panel.tree();
    const StoryData& data = m_panel.data();
    const std::string& current = m_liveKey;
    const QSignalBlocker blocker(tree);
    for (int p = 0; p < tree->topLevelItemCount() && p < data.partCount; ++p) {
        QTreeWidgetItem* partItem = tree->topLevelItem(p);
        long long total = 0;
        // Every chapter counts in the part's total; only the items made so far show theirs.
        for (int c = 0; c < data.parts[p].chapterCount; ++c) {
            const std::string key = data.parts[p].chapters[c].key.str();
            const auto found = m_counts.find(key);
            const long long count
                = key == current ? m_live.Total() : (found != m_counts.end() ? found->second : 0);
            if (c < partItem->childCount())
                partItem->child(c)->setText(1, QString::number(count));
            total += count;
        }
        partItem->setText(1, QString::number(total));
    }
}

void WritingTools::textsChanged()
{
    recountStory();
    // The open chapter shows its text as stored now.
    int part = -1, chapter = -1;
    if (chapterSelected(part, chapter))
        selectChapter(part, chapter);
    updateStatus();
}

void WritingTools::selectChapter(int part, int chapter)
{
    QTreeWidget* tree = m_panel.tree();
    if (part < 0 || part >= tree->topLevelItemCount())
        return;
    QTreeWidgetItem* partItem = tree->topLevelItem(part);
    // A part's chapter items are made when it is expanded.
    if (chapter >= 0)
        partItem->setExpanded(true);
    QTreeWidgetItem* item
        = chapter >= 0 && chapter < partItem->childCount() ? partItem->child(chapter) : partItem;
    // Through no selection, so that the panel loads the item again.
    tree->setCurrentItem(nullptr);
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
}

void WritingTools::openHit(int part, int chapter, qulonglong offset, qulonglong length)
{
    selectChapter(part, chapter);
    m_panel.tabs()->setCurrentIndex(CStoryDiaBar::TabEditor);
    QPlainTextEdit* editor = m_panel.editor();
    const std::string gbk = GbkText::encodeLines(editor->toPlainText()).value_or(std::string());
    if (offset > gbk.size())
        return;
    const int start = static_cast<int>(GbkText::decodeLines(gbk.substr(0, offset)).size());
    const int end = static_cast<int>(
        GbkText::decodeLines(gbk.substr(0, std::min<std::size_t>(gbk.size(), offset + length)))
            .size());
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    editor->setFocus();
}

int WritingTools::offerRenameThroughTexts(const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty() || oldName == newName)
        return 0;
    if (!m_panel.prompts().confirm(
            &m_panel, QStringLiteral("是否把各章节文字中的“%1”替换为“%2”？").arg(oldName, newName)))
        return 0;
    return storyFind()->replaceName(oldName, newName);
}

bool WritingTools::commitBeforeEdit()
{
    // The typed text goes to the session first (in memory when the story has no file yet).
    if (!m_panel.saveChanges())
        m_panel.SaveAll();
    m_panel.session().finishSaves();
    return true;
}

void WritingTools::saveBlock()
{
    StorySession& session = m_panel.session();
    session.markChanged();
    if (session.path().empty())
        return;
    const SessionResult result = session.save(nullptr);
    if (result.failed())
        m_panel.prompts().message(&m_panel, QString::fromStdString(result.message()));
}

bool WritingTools::finishEdit(StructureResult result, int part, int chapter)
{
    if (result != StructureResult::Ok) {
        m_panel.prompts().message(&m_panel, QString::fromUtf8(StoryStructure::Message(result)));
        return false;
    }
    saveBlock();
    m_panel.RefreshStoryTree();
    selectChapter(part, chapter);
    recountStory();
    updateStatus();
    return true;
}

bool WritingTools::addChapterAfterSelection()
{
    const int part = m_panel.selectedPart();
    if (part < 0)
        return addChapterAtEndOfPart();
    const int after = m_panel.selectedChapter() >= 0 ? m_panel.selectedChapter() : -1;
    commitBeforeEdit();
    StructureEdit edit(m_panel.data(), StoryStructure::TextRecordExists(m_panel.story()));
    int index = -1;
    const StructureResult result = edit.AddChapter(part, after, {}, index);
    return finishEdit(result, part, index);
}

bool WritingTools::addChapterAtEndOfPart()
{
    int part = m_panel.selectedPart();
    if (part < 0)
        part = m_panel.data().partCount - 1;
    if (part < 0) {
        m_panel.prompts().message(&m_panel, QStringLiteral("请先增加一部"));
        return false;
    }
    commitBeforeEdit();
    StructureEdit edit(m_panel.data(), StoryStructure::TextRecordExists(m_panel.story()));
    int index = -1;
    const StructureResult result = edit.AddChapter(part, StructureEdit::kAtEnd, {}, index);
    return finishEdit(result, part, index);
}

bool WritingTools::addPart()
{
    commitBeforeEdit();
    StructureEdit edit(m_panel.data());
    const StructureResult result = edit.AddPart({});
    return finishEdit(result, m_panel.data().partCount - 1, -1);
}

bool WritingTools::removeSelectedChapter()
{
    int part = -1, chapter = -1;
    if (!chapterSelected(part, chapter)) {
        m_panel.prompts().message(&m_panel, QStringLiteral("没有选中章节"));
        return false;
    }
    const StoryChapter& record = m_panel.data().parts[part].chapters[chapter];
    const QString question = QStringLiteral("删除章节“%1”（%2字）？")
                                 .arg(GbkText::decodeField(record.name))
                                 .arg(m_live.Total());
    if (!m_panel.prompts().confirm(&m_panel, question))
        return false;
    commitBeforeEdit();
    const StructureResult result = StoryStructure::RemoveChapter(m_panel.story(), part, chapter);
    const int left = m_panel.data().parts[part].chapterCount;
    return finishEdit(result, part, left == 0 ? -1 : std::min(chapter, left - 1));
}

bool WritingTools::moveSelectedChapter(int step)
{
    int part = -1, chapter = -1;
    if (!chapterSelected(part, chapter))
        return false;
    const StoryData& data = m_panel.data();
    int toPart = part, to = chapter + step;
    if (to < 0) {
        if (part == 0)
            return false;
        toPart = part - 1;
        to = data.parts[toPart].chapterCount;
    } else if (to >= data.parts[part].chapterCount) {
        if (part + 1 >= data.partCount)
            return false;
        toPart = part + 1;
        to = 0;
    }
    return moveChapter(part, chapter, toPart, to);
}

bool WritingTools::moveChapter(int part, int chapter, int toPart, int to)
{
    commitBeforeEdit();
    StructureEdit edit(m_panel.data());
    const StructureResult result = edit.MoveChapter(part, chapter, toPart, to);
    const int at = to == StructureEdit::kAtEnd ? m_panel.data().parts[toPart].chapterCount - 1 : to;
    return finishEdit(result, toPart, at);
}

void WritingTools::showTreeMenu(const QPoint& at)
{
    QTreeWidget* tree = m_panel.tree();
    QMenu menu(tree);
    const bool chapter = m_panel.selectedChapter() >= 0;
    menu.addAction(QStringLiteral("在此后插入章节"), this, &WritingTools::addChapterAfterSelection)
        ->setEnabled(m_panel.selectedPart() >= 0);
    menu.addAction(QStringLiteral("在本部末尾增加章节"), this, &WritingTools::addChapterAtEndOfPart)
        ->setEnabled(m_panel.data().partCount > 0);
    menu.addAction(QStringLiteral("增加部"), this, &WritingTools::addPart)
        ->setEnabled(m_panel.data().partCount < kMaxParts);
    menu.addSeparator();
    menu.addAction(QStringLiteral("上移章节"), this, [this] { moveSelectedChapter(-1); })
        ->setEnabled(chapter);
    menu.addAction(QStringLiteral("下移章节"), this, [this] { moveSelectedChapter(1); })
        ->setEnabled(chapter);
    menu.addAction(QStringLiteral("删除章节…"), this, &WritingTools::removeSelectedChapter)
        ->setEnabled(chapter);
    menu.addSeparator();
    QAction* counts = menu.addAction(QStringLiteral("显示字数"));
    counts->setCheckable(true);
    counts->setChecked(m_treeCounts);
    connect(counts, &QAction::toggled, this, &WritingTools::setTreeCounts);
    menu.addAction(QStringLiteral("全书查找…"), this, [this] { storyFind()->activate(); });
    menu.addAction(QStringLiteral("写作统计…"), this, &WritingTools::showStatistics);
    menu.exec(tree->viewport()->mapToGlobal(at));
}

// Dragging a chapter in the tree moves it in the story; the tree never moves items itself.
bool WritingTools::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = m_panel.tree();
    if (watched != tree->viewport())
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    int part = -1, chapter = -1;
    if (drop->source() != tree || !chapterSelected(part, chapter)) {
        drop->ignore();
        return true;
    }
    if (type != QEvent::Drop)
        return false;
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    dropSelectedChapterAt(drop->position().toPoint());
    return true;
}

bool WritingTools::dropSelectedChapterAt(const QPoint& at)
{
    QTreeWidget* tree = m_panel.tree();
    int part = -1, chapter = -1;
    QTreeWidgetItem* target = tree->itemAt(at);
    if (!target || !chapterSelected(part, chapter))
        return false;
    if (!target->parent())
        return moveChapter(part, chapter, tree->indexOfTopLevelItem(target), StructureEdit::kAtEnd);
    const int toPart = tree->indexOfTopLevelItem(target->parent());
    int to = target->parent()->indexOfChild(target);
    if (at.y() > tree->visualItemRect(target).center().y())
        ++to;
    // The position counts after the chapter has left its place.
    if (toPart == part && to > chapter)
        --to;
    if (toPart == part && to == chapter)
        return false;
    return moveChapter(part, chapter, toPart, to);
}
