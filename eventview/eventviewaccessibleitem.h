#pragma once

#include <QAccessibleInterface>

#include <optional>

#include "eventview/eventlayout.h"

class EventViewAccessible;

// A row of the composite view (a person or an organisation, bar -1) or one bar of a row (an
// event), as screen readers see it. The name says who or what it is, the description its span;
// pressing it selects it as a click does.
class EventViewAccessibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EventViewAccessibleItem(EventViewAccessible* view, int row, int bar);

    int row() const { return m_row; }
    int bar() const { return m_bar; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // What the item stands for in the view's current layout; nothing once it is gone.
    std::optional<EventLayout::Item> layoutItem(const EventLayout& layout) const;
    QString name() const;
    QString span() const;

    EventViewAccessible* m_view;
    int m_row;
    int m_bar;
};
