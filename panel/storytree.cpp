/*
 * Shows the story's parts as top-level items and adds a part's chapters on its first expansion.
 * The position packed into each item leads from a tree row back to the story block. An edited
 * label goes from onLabelEdited() through the model into the block, and the stored name then comes
 * back to the label. m_filling and signal blockers keep the tree's own changes from being taken
 * for the user's edits.
 */
#include "panel/storytree.h"

#include "panel/core/storysession.h"
#include "panel/gbktext.h"
#include "panel/storytreeitem.h"
#include "panel/treelabeldelegate.h"
#include "story/storymodel.h"

#include <QSignalBlocker>

namespace {

// Tree item data: part number × 65536 + chapter number, both 1-based; chapter 0 marks a part.
constexpr int kPartFactor = 65536;

QTreeWidgetItem* treeItem(const Text64& name, int part, int chapter)
{
    auto* item = new StoryTreeItem(part, chapter);
    GbkText::setTreeItem(item, name.view());
    // Part 1, chapter 4 (0-based) is stored as 2 × 65536 + 5 = 131077; dividing gives 2 and the
    // remainder 5, each less 1. A part's own item has chapter -1, so its remainder is 0.
    item->setData(0, Qt::UserRole, (part + 1) * kPartFactor + (chapter + 1));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

} // namespace

StoryTree::StoryTree(StorySession& session, Message message, QWidget* parent)
    : QTreeWidget(parent)
    , m_session(session)
    , m_message(std::move(message))
{
    setObjectName(QStringLiteral("tree"));
    setAccessibleName(QStringLiteral("部和章节"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(new TreeLabelDelegate([this](const QString& text) { m_message(text); }, this));
    connect(this, &QTreeWidget::itemChanged, this, &StoryTree::onLabelEdited);
    connect(this, &QTreeWidget::itemExpanded, this, &StoryTree::fillPartChapters);
}

int StoryTree::itemPart(const QTreeWidgetItem* item)
{
    // An item without stored data reads as 0 and gives part -1, which fillPartChapters() turns
    // away.
    return item->data(0, Qt::UserRole).toInt() / kPartFactor - 1;
}

int StoryTree::itemChapter(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt() % kPartFactor - 1;
}

void StoryTree::fill(const StoryData& story)
{
    m_filling = true;
    clear();
    QList<QTreeWidgetItem*> parts;
    for (int p = 0; p < story.partCount; ++p) {
        const StoryPart& part = story.parts[p];
        QTreeWidgetItem* partItem = treeItem(part.name, p, -1);
        // A full story has 65,536 chapters: a part's items are made when it is first expanded.
        if (part.chapterCount > 0)
            partItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        parts << partItem;
    }
    // Added in one call, so the view takes in one insertion instead of one for each part.
    addTopLevelItems(parts);
    m_filling = false;
}

void StoryTree::fillPartChapters(QTreeWidgetItem* partItem)
{
    const StoryData& story = m_session.data();
    const int p = itemPart(partItem);
    // Turns away chapter items, parts already filled (a second expansion must not double the
    // chapters) and positions outside the block.
    if (partItem->parent() || partItem->childCount() > 0 || p < 0 || p >= story.partCount)
        return;
    const StoryPart& part = story.parts[p];
    QList<QTreeWidgetItem*> chapters;
    for (int c = 0; c < part.chapterCount; ++c)
        chapters << treeItem(part.chapters[c].name, p, c);
    // The former value is put back, not false, so that a call made during a fill does not end the
    // fill's guard early.
    const bool filling = m_filling;
    m_filling = true;
    partItem->addChildren(chapters);
    m_filling = filling;
}

void StoryTree::onLabelEdited(QTreeWidgetItem* item)
{
    if (m_filling || !item)
        return;
    const QVariant stored = item->data(0, GbkText::kBytesRole);
    const std::optional<std::string> name = GbkText::treeItem(item);
    if (!name) {
        const QString bad = GbkText::unencodable(item->text(0));
        // Putting the old bytes back changes the item, which would otherwise call this slot again.
        const QSignalBlocker blocker(this);
        GbkText::setTreeItem(item, stored.toByteArray().toStdString());
        m_message(GbkText::unencodableSaveMessage(bad));
        return;
    }
    if (stored.isValid() && stored.toByteArray().toStdString() == *name)
        return; // the label as stored: nothing to rename
    StoryData& block = m_session.data();
    StoryModel model(block);
    const int p = itemPart(item);
    const int c = itemChapter(item);
    const bool done = c < 0 ? model.RenamePart(p, *name) : model.RenameChapter(p, c, *name);
    if (!done)
        return;
    m_session.markChanged();
    // Read back from the block and not from the typed text, so the label shows the name as it was
    // stored.
    const Text64& saved = c < 0 ? block.parts[p].name : block.parts[p].chapters[c].name;
    {
        const QSignalBlocker blocker(this);
        GbkText::setTreeItem(item, saved.view());
    }
    // Sent after the blocker's scope has ended: while this object's signals are blocked, renamed()
    // would be lost too.
    emit renamed();
}

void StoryTree::selectChapter(int part, int chapter)
{
    if (part < 0 || part >= topLevelItemCount())
        return;
    QTreeWidgetItem* partItem = topLevelItem(part);
    // A part's chapter items are made when it is expanded.
    if (chapter >= 0)
        partItem->setExpanded(true);
    // Expanding has already run fillPartChapters(), so childCount() is up to date. A chapter the
    // part does not have falls back to the part's item.
    QTreeWidgetItem* item
        = chapter >= 0 && chapter < partItem->childCount() ? partItem->child(chapter) : partItem;
    setCurrentItem(nullptr);
    setCurrentItem(item);
    scrollToItem(item);
}
