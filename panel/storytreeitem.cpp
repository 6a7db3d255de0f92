/*
 * Builds a position text for screen readers whenever it is asked for, so a renamed part shows up
 * in its chapters' descriptions at once, and leaves all other data to QTreeWidgetItem.
 */
#include "panel/storytreeitem.h"

StoryTreeItem::StoryTreeItem(int part, int chapter)
    : m_part(part)
    , m_chapter(chapter)
{
}

QVariant StoryTreeItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::AccessibleDescriptionRole)
        return description();
    return QTreeWidgetItem::data(column, role);
}

QString StoryTreeItem::description() const
{
    if (m_chapter < 0)
        return QStringLiteral("第%1部").arg(m_part + 1);
    const QString partName = parent() ? parent()->text(0) : QString();
    return QStringLiteral("第%1部“%2”的第%3章").arg(m_part + 1).arg(partName).arg(m_chapter + 1);
}
