#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The rows of a replace preview (where, line, before, after) with a tick each, for a QTreeView:
// ten thousand changes cost one vector, not ten thousand items.
class ReplacePreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Row {
        QString where;
        int line = 0;
        QString before;
        QString after;
    };
    enum Column { ColumnWhere, ColumnLine, ColumnBefore, ColumnAfter, ColumnCount };

    explicit ReplacePreviewModel(std::vector<Row> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<bool>& ticked() const { return m_ticked; }
    int tickedCount() const { return m_tickedCount; }

signals:
    void tickedChanged();

private:
    std::vector<Row> m_rows;
    std::vector<bool> m_ticked;
    int m_tickedCount = 0;
};
