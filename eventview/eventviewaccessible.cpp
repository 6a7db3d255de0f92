#include "eventview/eventviewaccessible.h"

#include "eventview/ceventviewview.h"
#include "eventview/eventlayout.h"
#include "story/gbkcodec.h"
#include "story/storydata.h"

#include <QScrollBar>

#include <cstdio>

namespace {

QString dateText(const DayTime& date)
{
    int year = -1;
    int month = -1;
    int day = -1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!date.ToFields(year, month, day, hour, minute, second))
        return QStringLiteral("?");
    return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

QString spanText(const SpanText& span)
{
    return dateText(span.Start()) + QStringLiteral(" 至 ") + dateText(span.End());
}

QString nameText(const Text64& name)
{
    return QString::fromStdString(GbkCodec::toUtf8(name.view()));
}

// One row of the time line, or one bar in it.
class EventItemAccessible : public QAccessibleInterface {
public:
    EventItemAccessible(const EventViewAccessible* parent, int row, int bar)
        : m_pParent(parent)
        , m_row(row)
        , m_bar(bar)
    {
    }

    bool isValid() const override { return m_pParent->view() && rowOfLayout(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_pParent->window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* bar = child(i);
            if (bar && bar->rect().contains(x, y))
                return bar;
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_bar < 0 ? const_cast<EventViewAccessible*>(m_pParent) : m_pParent->item(m_row, -1);
    }
    QAccessibleInterface* child(int index) const override
    {
        if (m_bar >= 0 || index < 0 || index >= childCount())
            return nullptr;
        return m_pParent->item(m_row, index);
    }
    int childCount() const override
    {
        const auto row = rowOfLayout();
        return m_bar < 0 && row ? static_cast<int>(row->bars.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* item) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (child(i) == item)
                return i;
        }
        return -1;
    }

    QString text(QAccessible::Text kind) const override
    {
        const auto row = rowOfLayout();
        const StoryData* story = m_pParent->view() ? m_pParent->view()->story() : nullptr;
        if (!row || !story)
            return QString();
        if (m_bar >= 0) {
            const StoryEvent& event = story->events[row->bars[m_bar].event];
            if (kind == QAccessible::Name)
                return nameText(event.name);
            if (kind == QAccessible::Description)
                return QStringLiteral("事件，") + spanText(event.span);
            return QString();
        }
        const bool person = row->kind == SelectKind::Person;
        if (kind == QAccessible::Name)
            return QString::fromStdString(GbkCodec::toUtf8(row->ownerName));
        if (kind != QAccessible::Description)
            return QString();
        const SpanText& life
            = person ? story->roles[row->owner].life : story->groups[row->owner].life;
        return (person ? QStringLiteral("人物，") : QStringLiteral("组织，")) + spanText(life)
            + QStringLiteral("，%1 个事件").arg(row->bars.size());
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        const auto row = rowOfLayout();
        CEventViewView* view = m_pParent->view();
        if (!row || !view)
            return QRect();
        const QRect content = m_bar >= 0 ? row->bars[m_bar].rect : row->box;
        const QPoint scrolled(
            view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
        const QPoint topLeft = view->viewport()->mapToGlobal(content.topLeft() - scrolled);
        return QRect(topLeft, content.size());
    }
    QAccessible::Role role() const override
    {
        return m_bar >= 0 ? QAccessible::ListItem : QAccessible::Row;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QRect shown = m_pParent->rect();
        state.invisible = !rect().intersects(shown);
        state.offscreen = state.invisible;
        state.selectable = true;
        return state;
    }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override
    {
        return {};
    }

private:
    std::optional<EventLayout::Row> rowOfLayout() const
    {
        CEventViewView* view = m_pParent->view();
        if (!view)
            return std::nullopt;
        const EventLayout layout = view->currentLayout();
        if (m_row < 0 || m_row >= static_cast<int>(layout.rows().size()))
            return std::nullopt;
        const EventLayout::Row& row = layout.rows()[m_row];
        if (m_bar >= static_cast<int>(row.bars.size()))
            return std::nullopt;
        return row;
    }

    const EventViewAccessible* m_pParent;
    int m_row;
    int m_bar;
};

QAccessibleInterface* eventViewFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("CEventViewView"))
        return nullptr;
    auto* view = qobject_cast<CEventViewView*>(object);
    return view ? new EventViewAccessible(view) : nullptr;
}

} // namespace

EventViewAccessible::EventViewAccessible(CEventViewView* view)
    : QAccessibleWidget(view, QAccessible::Table, QStringLiteral("综合视图"))
{
}

EventViewAccessible::~EventViewAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

void EventViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(eventViewFactory);
        return true;
    }();
    (void)installed;
}

CEventViewView* EventViewAccessible::view() const
{
    return qobject_cast<CEventViewView*>(object());
}

int EventViewAccessible::childCount() const
{
    CEventViewView* shown = view();
    return shown ? static_cast<int>(shown->currentLayout().rows().size()) : 0;
}

QAccessibleInterface* EventViewAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return item(index, -1);
}

int EventViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (item(i, -1) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* EventViewAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* row = item(i, -1);
        if (row->rect().contains(x, y))
            return row;
    }
    return nullptr;
}

QAccessibleInterface* EventViewAccessible::item(int row, int bar) const
{
    const QPair<int, int> key(row, bar);
    if (const auto found = m_items.constFind(key); found != m_items.cend())
        return QAccessible::accessibleInterface(found.value());
    QAccessibleInterface* made = new EventItemAccessible(this, row, bar);
    m_items.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}
