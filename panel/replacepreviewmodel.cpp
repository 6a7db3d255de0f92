/*
 * Serves the preview table straight from one vector of rows, with the ticks in a second vector
 * under the same index. A changed check box comes in through setData, which updates the tick and
 * the running count together before it signals, so listeners read matching values and the count
 * needs no rescan.
 */
#include "panel/replacepreviewmodel.h"

// The parameter is moved into m_rows first, so the later initialisers read m_rows.size(); this
// relies on m_rows being declared before them. Three rows start as three ticks and a count of 3.
ReplacePreviewModel::ReplacePreviewModel(std::vector<Row> rows, QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
    , m_ticked(m_rows.size(), true)
    , m_tickedCount(static_cast<int>(m_rows.size()))
{
}

int ReplacePreviewModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children; without the zero for a valid parent, a tree view would
    // find the same rows again beneath each row.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReplacePreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReplacePreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == ColumnWhere)
        return m_ticked[static_cast<std::size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case ColumnWhere:
        return row.where;
    case ColumnLine:
        return row.line;
    case ColumnBefore:
        return row.before;
    default:
        return row.after;
    }
}

bool ReplacePreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != ColumnWhere || index.row() >= rowCount())
        return false;
    const bool on = value.toInt() == Qt::Checked;
    const auto row = static_cast<std::size_t>(index.row());
    // Setting the state a row already has succeeds without signals and must skip the count below,
    // or a repeated tick would be added twice.
    if (m_ticked[row] == on)
        return true;
    m_ticked[row] = on;
    m_tickedCount += on ? 1 : -1;
    emit dataChanged(index, index, { Qt::CheckStateRole });
    emit tickedChanged();
    return true;
}

Qt::ItemFlags ReplacePreviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == ColumnWhere)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ReplacePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const char* const captions[] = { "章节", "行", "替换前", "替换后" };
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section])
                                                 : QVariant();
}
