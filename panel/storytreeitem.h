#pragma once

#include <QTreeWidgetItem>

// An item of the story tree: a part, or a chapter of a part. A screen reader reads the tree as
// a flat list of its shown items, so each item says where it stands: a part its number, a
// chapter its number and the part it belongs to, by the part's label as the tree shows it now.
class StoryTreeItem : public QTreeWidgetItem {
public:
    // part 0-based; chapter 0-based, or -1 for the part itself.
    StoryTreeItem(int part, int chapter);

    QVariant data(int column, int role) const override;

private:
    QString description() const;

    int m_part;
    int m_chapter;
};
