/*
 * Speaks for one row or one bar, known by its position alone. Nearly every answer starts with
 * layoutItem, which turns that position into a kind, an index into the story and a rectangle using
 * the view's current layout. The same object may therefore describe another person or event after
 * the layout changes, and gives empty answers while its position does not exist. Parents and
 * children come from EventViewAccessible::item, so both levels share one set of interfaces.
 */
#include "eventview/eventviewaccessibleitem.h"

#include "eventview/ceventviewview.h"
#include "eventview/eventviewaccessible.h"
#include "story/gbkcodec.h"
#include "story/storydata.h"

#include <QWidget>

namespace {

QString decoded(const Text64& text)
{
    return QString::fromStdString(GbkCodec::toUtf8(text.view()));
}

// The time of day is left out and numbers are not padded, as in 2003年5月7日. A date that cannot be
// split into fields is read as 未知, "unknown".
QString spokenDate(const DayTime& date)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!date.ToFields(year, month, day, hour, minute, second))
        return QStringLiteral("未知");
    return QStringLiteral("%1年%2月%3日").arg(year).arg(month).arg(day);
}

QString spokenSpan(const SpanText& span)
{
    return QStringLiteral("%1至%2").arg(spokenDate(span.Start()), spokenDate(span.End()));
}

} // namespace

EventViewAccessibleItem::EventViewAccessibleItem(EventViewAccessible* view, int row, int bar)
    : m_view(view)
    , m_row(row)
    , m_bar(bar)
{
}

std::optional<EventLayout::Item> EventViewAccessibleItem::layoutItem(
    const EventLayout& layout) const
{
    if (m_row < 0 || m_row >= int(layout.rows().size()))
        return std::nullopt;
    const EventLayout::Row& row = layout.rows()[m_row];
    EventLayout::Item item;
    item.row = m_row;
    // A row stands for its owner and covers the whole box, bars included.
    if (m_bar < 0) {
        item.kind = row.kind;
        item.index = row.owner;
        item.rect = row.box;
        return item;
    }
    if (m_bar >= int(row.bars.size()))
        return std::nullopt;
    item.kind = SelectKind::Event;
    item.index = row.bars[m_bar].event;
    item.rect = row.bars[m_bar].rect;
    return item;
}

bool EventViewAccessibleItem::isValid() const
{
    // The order matters: the view is used only after its interface has reported itself valid. A
    // story is required because names and spans are read from it.
    return m_view->isValid() && m_view->view()->story()
        && layoutItem(m_view->view()->currentLayout()).has_value();
}

QWindow* EventViewAccessibleItem::window() const
{
    return m_view->window();
}

QAccessibleInterface* EventViewAccessibleItem::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* bar = child(i);
        if (bar && bar->rect().contains(x, y))
            return bar;
    }
    return nullptr;
}

QAccessibleInterface* EventViewAccessibleItem::parent() const
{
    // Goes through item so that a bar gets the same row interface that the view hands out; the
    // result is null if the row is gone.
    return m_bar < 0 ? static_cast<QAccessibleInterface*>(m_view) : m_view->item(m_row, -1);
}

QAccessibleInterface* EventViewAccessibleItem::child(int index) const
{
    // The upper bound is left to item, which returns null past the last bar.
    return m_bar < 0 && index >= 0 ? m_view->item(m_row, index) : nullptr;
}

int EventViewAccessibleItem::childCount() const
{
    if (m_bar >= 0)
        return 0;
    const EventLayout layout = m_view->view()->currentLayout();
    return m_row < int(layout.rows().size()) ? int(layout.rows()[m_row].bars.size()) : 0;
}

int EventViewAccessibleItem::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* bar = dynamic_cast<const EventViewAccessibleItem*>(child);
    // A row passed in place of a bar also yields -1, through its own m_bar.
    if (m_bar >= 0 || !bar || bar->m_row != m_row || bar->m_bar >= childCount())
        return -1;
    return bar->m_bar;
}

QString EventViewAccessibleItem::name() const
{
    const StoryData* story = m_view->view()->story();
    const auto item = layoutItem(m_view->view()->currentLayout());
    if (!story || !item)
        return QString();
    // The kind decides which story list the index belongs to. People and organisations get a
    // spoken prefix (人物, 组织), whereas an event is read by its name alone.
    switch (item->kind) {
    case SelectKind::Person:
        return QStringLiteral("人物 %1").arg(decoded(story->roles[item->index].name));
    case SelectKind::Organisation:
        return QStringLiteral("组织 %1").arg(decoded(story->groups[item->index].name));
    case SelectKind::Event:
        return decoded(story->events[item->index].name);
    }
    return QString();
}

QString EventViewAccessibleItem::span() const
{
    const StoryData* story = m_view->view()->story();
    const auto item = layoutItem(m_view->view()->currentLayout());
    if (!story || !item)
        return QString();
    // 生存期, "life span", marks the dates of a person or organisation; an event's dates stand alone.
    switch (item->kind) {
    case SelectKind::Person:
        return QStringLiteral("生存期 %1").arg(spokenSpan(story->roles[item->index].life));
    case SelectKind::Organisation:
        return QStringLiteral("生存期 %1").arg(spokenSpan(story->groups[item->index].life));
    case SelectKind::Event:
        return spokenSpan(story->events[item->index].span);
    }
    return QString();
}

QString EventViewAccessibleItem::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return name();
    if (t == QAccessible::Description)
        return span();
    return QString();
}

QRect EventViewAccessibleItem::rect() const
{
    const auto item = layoutItem(m_view->view()->currentLayout());
    // The layout's rectangle is in content coordinates, while accessibility clients expect screen
    // coordinates.
    return item ? m_view->view()->screenRect(item->rect) : QRect();
}

QAccessible::Role EventViewAccessibleItem::role() const
{
    return m_bar < 0 ? QAccessible::List : QAccessible::ListItem;
}

QAccessible::State EventViewAccessibleItem::state() const
{
    QAccessible::State state;
    CEventViewView* view = m_view->view();
    const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    // Both rectangles are in screen coordinates. A partly visible item does not count as
    // offscreen; one that is gone has a null rectangle, which intersects nothing, and does.
    if (!rect().intersects(shown))
        state.offscreen = true;
    if (!view->isVisible())
        state.invisible = true;
    return state;
}

void* EventViewAccessibleItem::interface_cast(QAccessible::InterfaceType type)
{
    // The cast is needed because the result is a void pointer: with two base classes, the action
    // interface lies at a different address from the QAccessibleInterface part.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList EventViewAccessibleItem::actionNames() const
{
    return { pressAction() };
}

void EventViewAccessibleItem::doAction(const QString& actionName)
{
    if (actionName != pressAction())
        return;
    CEventViewView* view = m_view->view();
    // The same layout serves the lookup and the selection, so the item's row and index fit the
    // layout passed with it. If the item is gone, nothing happens.
    const EventLayout layout = view->currentLayout();
    if (const auto item = layoutItem(layout))
        view->selectItem(layout, *item);
}
