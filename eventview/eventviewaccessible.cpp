/*
 * Presents the view to Qt's accessibility layer as a chart, with the layout's rows placed before
 * the children QAccessibleWidget reports. install registers the factory through which Qt obtains
 * this interface. Row and bar interfaces are created by item on first request and then reused from
 * m_items, while the bounds are checked against the current layout on each call.
 */
#include "eventview/eventviewaccessible.h"

#include "eventview/ceventviewview.h"
#include "eventview/eventviewaccessibleitem.h"

namespace {

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    // Qt passes a class name from the object's meta-object, so this string must match the view's
    // class. A null result lets Qt go on looking.
    if (className != QLatin1String("CEventViewView"))
        return nullptr;
    auto* view = qobject_cast<CEventViewView*>(object);
    return view ? new EventViewAccessible(view) : nullptr;
}

} // namespace

EventViewAccessible::EventViewAccessible(CEventViewView* view)
    : QAccessibleWidget(view, QAccessible::Chart)
{
}

// The items point back to this object, so they are removed from Qt's registry along with it.
EventViewAccessible::~EventViewAccessible()
{
    for (const auto& entry : m_items)
        QAccessible::deleteAccessibleInterface(entry.second);
}

void EventViewAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(createInterface);
}

CEventViewView* EventViewAccessible::view() const
{
    return static_cast<CEventViewView*>(widget());
}

QString EventViewAccessible::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    // The caption is a fallback for the name alone; other texts pass through unchanged.
    if (t == QAccessible::Name && own.isEmpty())
        return view()->caption();
    return own;
}

int EventViewAccessible::rowCount() const
{
    return int(view()->currentLayout().rows().size());
}

// The rows first, then the view's own parts (the viewport and the scroll bars).
int EventViewAccessible::childCount() const
{
    return rowCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface* EventViewAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    const int rows = rowCount();
    // With 5 rows, child 6 is the base class's child 1; indexOfChild adds the 5 back.
    return index < rows ? item(index, -1) : QAccessibleWidget::child(index - rows);
}

int EventViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // A bar gives -1 because its parent is its row, and so does a row the layout has since lost.
    if (const auto* row = dynamic_cast<const EventViewAccessibleItem*>(child))
        return row->bar() < 0 && row->row() < rowCount() ? row->row() : -1;
    const int own = QAccessibleWidget::indexOfChild(child);
    return own < 0 ? -1 : rowCount() + own;
}

QAccessibleInterface* EventViewAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < rowCount(); ++i) {
        QAccessibleInterface* row = item(i, -1);
        if (row && row->rect().contains(x, y))
            return row;
    }
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* EventViewAccessible::item(int row, int bar) const
{
    const EventLayout layout = view()->currentLayout();
    // Checked before the cache, since an entry outlives its row or bar; it is handed out again
    // once that position is filled.
    if (row < 0 || row >= int(layout.rows().size()))
        return nullptr;
    if (bar < -1 || bar >= int(layout.rows()[row].bars.size()))
        return nullptr;
    const auto key = std::make_pair(row, bar);
    const auto found = m_items.find(key);
    if (found != m_items.end())
        return QAccessible::accessibleInterface(found->second);
    auto* created = new EventViewAccessibleItem(const_cast<EventViewAccessible*>(this), row, bar);
    // Registering passes ownership to Qt, so the map keeps the id and not the pointer.
    m_items.emplace(key, QAccessible::registerAccessibleInterface(created));
    return created;
}
