/*
 * Serves groups of find hits to a view as a tree of two levels. An index carries its place in its
 * internal id: kGroupRow marks a group row, and any other value is the number of the group that a
 * hit row belongs to. index creates these ids, and parent, rowCount, hit and data rely on them.
 * Groups are only appended or all cleared together, so a group's number stays valid until clear.
 */
#include "panel/findresultsmodel.h"

#include "panel/gbktext.h"

FindResultsModel::FindResultsModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void FindResultsModel::clear()
{
    beginResetModel();
    m_groups.clear();
    m_hitCount = 0;
    endResetModel();
}

void FindResultsModel::addGroup(const QString& title, std::vector<StoryHit> hits)
{
    const int row = static_cast<int>(m_groups.size());
    beginInsertRows(QModelIndex(), row, row);
    // Counted before the next line moves hits away, which leaves the vector without them.
    m_hitCount += static_cast<int>(hits.size());
    m_groups.push_back({ title, std::move(hits) });
    endInsertRows();
}

// The pointer leads into the model's own storage, so it must not be used after clear.
const StoryHit* FindResultsModel::hit(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kGroupRow)
        return nullptr;
    const Group& group = m_groups[index.internalId()];
    return &group.hits[static_cast<std::size_t>(index.row())];
}

// The second group has row 1 and the id kGroupRow; its third hit has row 2 and the id 1. Rows or
// columns out of range give an invalid index.
QModelIndex FindResultsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(m_groups.size()) ? createIndex(row, column, kGroupRow)
                                                       : QModelIndex();
    // Hit rows have no children.
    if (parent.internalId() != kGroupRow)
        return {};
    const auto group = static_cast<std::size_t>(parent.row());
    return row < static_cast<int>(m_groups[group].hits.size())
        ? createIndex(row, column, static_cast<quintptr>(group))
        : QModelIndex();
}

QModelIndex FindResultsModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kGroupRow)
        return {};
    // The id of a hit is the row of its group. The parent is given in column 0, the one column
    // under which rowCount reports children.
    return createIndex(static_cast<int>(index.internalId()), 0, kGroupRow);
}

int FindResultsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    if (parent.internalId() != kGroupRow || parent.column() != 0)
        return 0;
    return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())].hits.size());
}

int FindResultsModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (index.internalId() == kGroupRow) {
        const Group& group = m_groups[static_cast<std::size_t>(index.row())];
        if (index.column() == ColumnWhere)
            return group.title;
        return QStringLiteral("%1处").arg(group.hits.size());
    }
    // hit cannot return null here, because group rows were dealt with above.
    const StoryHit& found = *hit(index);
    if (index.column() == ColumnText)
        return GbkText::decodeLines(found.context);
    // A hit in a record is located by the record's name, a hit without one by line and column.
    if (!found.record.empty())
        return GbkText::decode(found.record);
    return QStringLiteral("第%1行 第%2列").arg(found.line).arg(found.column);
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ColumnWhere ? QStringLiteral("位置") : QStringLiteral("内容");
}
