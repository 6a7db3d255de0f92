#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPair>

class CEventViewView;

// What a screen reader sees of the composite view: one row per person or organisation (its
// name, and its life span as description) and, inside each row, one item per event bar (the
// event's name and span). The items follow the layout the view draws at the moment.
class EventViewAccessible : public QAccessibleWidget {
public:
    explicit EventViewAccessible(CEventViewView* view);
    ~EventViewAccessible() override;

    // Makes Qt use this interface for every composite view; safe to call more than once.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // A row (bar -1) or a bar of a row, made once and kept while this interface lives.
    QAccessibleInterface* item(int row, int bar) const;
    CEventViewView* view() const;

private:
    mutable QHash<QPair<int, int>, QAccessible::Id> m_items;
};
