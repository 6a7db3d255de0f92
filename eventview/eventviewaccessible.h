#pragma once

#include <QAccessibleWidget>

#include <map>
#include <utility>

class CEventViewView;
class EventViewAccessibleItem;

// The composite view as screen readers see it: a chart whose children are its rows (a person or
// an organisation each), and under each row the bars of its events, with their names and spans.
// Rows and bars are read from the view's layout whenever they are asked about, so they follow
// the story and the period; their interfaces are kept by position (row, bar) and live as long
// as the view's.
class EventViewAccessible : public QAccessibleWidget {
public:
    explicit EventViewAccessible(CEventViewView* view);
    ~EventViewAccessible() override;

    // Registers the interface's factory with Qt (once; later calls do nothing).
    static void install();

    CEventViewView* view() const;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The interface of a row (bar -1) or of a bar of a row; null when there is none now.
    QAccessibleInterface* item(int row, int bar) const;

private:
    int rowCount() const;

    mutable std::map<std::pair<int, int>, QAccessible::Id> m_items;
};
