/*
 * Turns the tree's menu commands and chapter drags into edits of the story's structure. Each edit
 * works out its target, commits the typed text, changes the structure and passes the outcome to
 * finishEdit(), which either reports the refusal or saves, refreshes, selects and recounts. Drags
 * are caught by an event filter on the tree's viewport and end in the same moveChapter() as the
 * menu's moves. Positions are 0-based, and chapter -1 stands for the part itself.
 */
#include "panel/structuretools.h"

#include "panel/chaptersplitactions.h"
#include "panel/core/storystructure.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/outlinemarks.h"
#include "panel/outlineview.h"
#include "panel/panelprompts.h"
#include "panel/storyfindpanel.h"
#include "panel/storytree.h"
#include "panel/synopsispane.h"
#include "panel/writingtools.h"

#include <QDropEvent>
#include <QMenu>

StructureTools::StructureTools(CStoryDiaBar& panel, WritingTools& tools)
    : QObject(&tools)
    , m_panel(panel)
    , m_tools(tools)
    , m_pSplit(new ChapterSplitActions(panel, tools))
    , m_pMarks(new OutlineMarks(panel))
{
    // Needs m_pMarks, which the initializer list has already made.
    SynopsisPane::attach(panel, *m_pMarks);
    QTreeWidget* tree = panel.tree();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &StructureTools::showTreeMenu);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    // Drag and drop events are delivered to the viewport, not to the tree itself, so the filter
    // sits there.
    tree->viewport()->installEventFilter(this);
}

bool StructureTools::finishEdit(StructureResult result, int part, int chapter)
{
    // On a refusal nothing is saved or selected, so callers may pass a part and chapter that only
    // make sense after success.
    if (result != StructureResult::Ok) {
        m_panel.prompts().message(&m_panel, QString::fromUtf8(StoryStructure::Message(result)));
        return false;
    }
    m_tools.saveBlock();
    m_panel.RefreshStoryTree();
    // Selected after the refresh, because items made anew would not carry an earlier selection.
    m_tools.selectChapter(part, chapter);
    m_tools.recount();
    return true;
}

bool StructureTools::addChapterAfterSelection()
{
    const int part = m_panel.selectedPart();
    if (part < 0)
        return addChapterAtEndOfPart();
    const int after = m_panel.selectedChapter() >= 0 ? m_panel.selectedChapter() : -1;
    m_tools.commitBeforeEdit();
    StructureEdit edit(m_panel.data(), StoryStructure::TextRecordExists(m_panel.story()));
    // AddChapter() reports the new chapter's position here; it matters only when the result is Ok.
    int index = -1;
    const StructureResult result = edit.AddChapter(part, after, {}, index);
    return finishEdit(result, part, index);
}

bool StructureTools::addChapterAtEndOfPart()
{
    int part = m_panel.selectedPart();
    // With nothing selected the last part is taken. A story without parts gives 0 - 1 = -1 and
    // ends in the message below.
    if (part < 0)
        part = m_panel.data().partCount - 1;
    if (part < 0) {
        m_panel.prompts().message(&m_panel, QStringLiteral("请先增加一部"));
        return false;
    }
    m_tools.commitBeforeEdit();
    StructureEdit edit(m_panel.data(), StoryStructure::TextRecordExists(m_panel.story()));
    int index = -1;
    const StructureResult result = edit.AddChapter(part, StructureEdit::kAtEnd, {}, index);
    return finishEdit(result, part, index);
}

bool StructureTools::addPart()
{
    m_tools.commitBeforeEdit();
    StructureEdit edit(m_panel.data());
    const StructureResult result = edit.AddPart({});
    // The count is read after AddPart(), so the last index is the new part.
    return finishEdit(result, m_panel.data().partCount - 1, -1);
}

bool StructureTools::removeSelectedChapter()
{
    int part = -1, chapter = -1;
    if (!m_tools.chapterSelected(part, chapter)) {
        m_panel.prompts().message(&m_panel, QStringLiteral("没有选中章节"));
        return false;
    }
    const StoryChapter& record = m_panel.data().parts[part].chapters[chapter];
    const QString question = QStringLiteral("删除章节“%1”（%2字）？")
                                 .arg(GbkText::decodeField(record.name))
                                 .arg(m_tools.chapterCount());
    // Asked before the commit, so that declining leaves the typed text and the story as they were.
    if (!m_panel.prompts().confirm(&m_panel, question))
        return false;
    m_tools.commitBeforeEdit();
    const StructureResult result = StoryStructure::RemoveChapter(m_panel.story(), part, chapter);
    const int left = m_panel.data().parts[part].chapterCount;
    // The chapter that moves up into the gap is selected, or the new last one: removing index 4 of
    // 5 leaves 4, and min(4, 3) selects 3. An emptied part is selected itself.
    return finishEdit(result, part, left == 0 ? -1 : std::min(chapter, left - 1));
}

bool StructureTools::moveSelectedChapter(int step)
{
    int part = -1, chapter = -1;
    if (!m_tools.chapterSelected(part, chapter))
        return false;
    const StoryData& data = m_panel.data();
    int toPart = part, to = chapter + step;
    if (to < 0) {
        if (part == 0)
            return false;
        toPart = part - 1;
        // The count and not the last index, since the chapter arrives behind the others: in a part
        // with 3 chapters it becomes index 3.
        to = data.parts[toPart].chapterCount;
    } else if (to >= data.parts[part].chapterCount) {
        if (part + 1 >= data.partCount)
            return false;
        toPart = part + 1;
        // Going down past the last chapter leads to the front of the next part.
        to = 0;
    }
    return moveChapter(part, chapter, toPart, to);
}

bool StructureTools::moveChapter(int part, int chapter, int toPart, int to)
{
    m_tools.commitBeforeEdit();
    StructureEdit edit(m_panel.data());
    const StructureResult result = edit.MoveChapter(part, chapter, toPart, to);
    // Counted after the move, when the moved chapter is already the last of its new part. toPart
    // must be an existing part here even if the move was refused.
    const int at = to == StructureEdit::kAtEnd ? m_panel.data().parts[toPart].chapterCount - 1 : to;
    return finishEdit(result, toPart, at);
}

void StructureTools::showTreeMenu(const QPoint& at)
{
    QTreeWidget* tree = m_panel.tree();
    QMenu menu(tree);
    const bool chapter = m_panel.selectedChapter() >= 0;
    menu.addAction(
            QStringLiteral("在此后插入章节"), this, &StructureTools::addChapterAfterSelection)
        ->setEnabled(m_panel.selectedPart() >= 0);
    menu.addAction(
            QStringLiteral("在本部末尾增加章节"), this, &StructureTools::addChapterAtEndOfPart)
        ->setEnabled(m_panel.data().partCount > 0);
    menu.addAction(QStringLiteral("增加部"), this, &StructureTools::addPart)
        ->setEnabled(m_panel.data().partCount < kMaxParts);
    menu.addSeparator();
    menu.addAction(QStringLiteral("上移章节"), this, [this] { moveSelectedChapter(-1); })
        ->setEnabled(chapter);
    menu.addAction(QStringLiteral("下移章节"), this, [this] { moveSelectedChapter(1); })
        ->setEnabled(chapter);
    m_pSplit->addToMenu(menu);
    menu.addAction(
            QStringLiteral("章节大纲…"), this, [this] { OutlineView::open(m_panel, *m_pMarks); })
        ->setObjectName(QStringLiteral("outlineView"));
    m_pMarks->addToMenu(menu);
    menu.addAction(QStringLiteral("删除章节…"), this, &StructureTools::removeSelectedChapter)
        ->setEnabled(chapter);
    menu.addSeparator();
    QAction* counts = menu.addAction(QStringLiteral("显示字数"));
    counts->setCheckable(true);
    counts->setChecked(m_tools.treeCountsShown());
    // Connected after setChecked(), so that showing the present state does not count as the user's
    // toggle.
    connect(counts, &QAction::toggled, &m_tools, &WritingTools::setTreeCounts);
    menu.addAction(QStringLiteral("全书查找…"), this, [this] { m_tools.storyFind()->activate(); });
    menu.addAction(QStringLiteral("写作统计…"), &m_tools, &WritingTools::showStatistics);
    // The point arrives in viewport coordinates, so the viewport and not the tree maps it to the
    // screen.
    menu.exec(tree->viewport()->mapToGlobal(at));
}

// Dragging a chapter in the tree moves it in the story; the tree never moves items itself.
bool StructureTools::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = m_panel.tree();
    if (watched != tree->viewport())
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Enter and move events derive from QDropEvent as well, so the cast holds for all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    int part = -1, chapter = -1;
    // Only a drag that began in this tree with a chapter selected may go on; parts and drags from
    // elsewhere are refused, and returning true keeps the tree from handling them.
    if (drop->source() != tree || !m_tools.chapterSelected(part, chapter)) {
        drop->ignore();
        return true;
    }
    // Enter and move events go on to the tree, which draws the drop indicator.
    if (type != QEvent::Drop)
        return false;
    // After a drag that ends as a move, the view deletes the dragged rows itself. IgnoreAction
    // prevents that, as the story edit has already changed the tree.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    dropSelectedChapterAt(drop->position().toPoint());
    return true;
}

bool StructureTools::dropSelectedChapterAt(const QPoint& at)
{
    QTreeWidget* tree = m_panel.tree();
    int part = -1, chapter = -1;
    QTreeWidgetItem* target = tree->itemAt(at);
    if (!target || !m_tools.chapterSelected(part, chapter))
        return false;
    // A target without a parent is a part, and the chapter goes behind its last one.
    if (!target->parent())
        return moveChapter(part, chapter, tree->indexOfTopLevelItem(target), StructureEdit::kAtEnd);
    const int toPart = tree->indexOfTopLevelItem(target->parent());
    int to = target->parent()->indexOfChild(target);
    // The lower half of a row means behind that chapter. Dragging chapter 1 onto the lower half of
    // chapter 3 gives 4, then 3 below once its own place is taken out; the upper half gives 3,
    // then 2.
    if (at.y() > tree->visualItemRect(target).center().y())
        ++to;
    // The position counts after the chapter has left its place.
    if (toPart == part && to > chapter)
        --to;
    // Dropped on itself or on a neighbour's near half, the chapter would stay where it is, so no
    // edit or save is made.
    if (toPart == part && to == chapter)
        return false;
    return moveChapter(part, chapter, toPart, to);
}
