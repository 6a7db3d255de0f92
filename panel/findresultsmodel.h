#pragma once

#include "panel/core/storyfind.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

// The hits of a story-wide find as a tree for a QTreeView: one group per chapter (and one for
// the story's records) with its count, its hits below. Hits are added a chapter at a time while
// the find goes on, so the first ones show at once; the texts are decoded only for the rows that
// are painted.
class FindResultsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { ColumnWhere, ColumnText, ColumnCount };

    explicit FindResultsModel(QObject* parent = nullptr);

    void clear();
    // A group titled title holding hits (all of one chapter, or the records).
    void addGroup(const QString& title, std::vector<StoryHit> hits);
    int hitCount() const { return m_hitCount; }
    // The hit of a hit row; null for a group row.
    const StoryHit* hit(const QModelIndex& index) const;

    QModelIndex index(
        int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Group {
        QString title;
        std::vector<StoryHit> hits;
    };
    static constexpr quintptr kGroupRow = ~quintptr(0);

    std::vector<Group> m_groups;
    int m_hitCount = 0;
};
