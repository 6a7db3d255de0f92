#include "eventview/eventlayout.h"

#include "panel/core/compositeselection.h"
#include "story/storydata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Half a second in days: whole-day counts are rounded to the nearest second first.
constexpr double kHalfSecond = 5.787037037037037e-06;

std::int64_t wholeDays(double days)
{
    if (!std::isfinite(days))
        return 0;
    // Every difference of two valid dates fits easily; the bound only guards the conversion.
    const double limit = 1e12;
    days = std::clamp(days, -limit, limit);
    return static_cast<std::int64_t>(days >= 0 ? days + kHalfSecond : days - kHalfSecond);
}

int toInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(
        value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

std::string formatDate(const DayTime& date)
{
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    if (!date.ToFields(year, month, day, hour, minute, second))
        year = month = day = -1;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The period as drawn: its dates in order, its length in days and the column scale.
struct Axis {
    DayTime start;
    DayTime end;
    double days = 0; // end - start, fractional
    std::int64_t dayCount = 1; // whole days, at least 1 (the column divisor)
    std::int64_t width = 0; // content width W
    std::int64_t axisWidth = 0; // W - 64

    // Clamps a date into the period; false when it cannot be placed.
    bool clamp(DayTime& date) const
    {
        if (!date.IsValid())
            return false;
        if (date < start)
            date = start;
        if (date > end)
            date = end;
        return true;
    }

    std::int64_t dayOf(const DayTime& date) const { return wholeDays(date - start); }

    int column(std::int64_t day) const
    {
        return toInt(EventLayout::kAxisOrigin + day * axisWidth / dayCount);
    }
};

bool makeAxis(const SpanText& period, int viewportWidth, Axis& axis)
{
    DayTime start = period.Start();
    DayTime end = period.End();
    if (!start.IsValid() || !end.IsValid())
        return false;
    // A period that ends before it starts is drawn as the period between its two dates.
    if (end < start)
        std::swap(start, end);
    axis.start = start;
    axis.end = end;
    axis.days = end - start;
    const std::int64_t whole = std::max<std::int64_t>(wholeDays(axis.days), 0);
    // A period shorter than a day is drawn as one day.
    axis.dayCount = std::max<std::int64_t>(whole, 1);
    axis.width = std::max<std::int64_t>(viewportWidth, EventLayout::kAxisOrigin + whole + 1);
    axis.axisWidth = axis.width - EventLayout::kAxisOrigin;
    return true;
}

// The lanes of one row: the bars placed in each, as [x1, x2) column ranges.
class LaneSet {
public:
    // The first lane in which no earlier bar covers a column of x1 … x2 (x2 included).
    int place(int x1, int x2)
    {
        for (std::size_t k = 0; k < m_lanes.size(); ++k) {
            if (isFree(m_lanes[k], x1, x2)) {
                m_lanes[k].push_back({ x1, x2 });
                return static_cast<int>(k);
            }
        }
        m_lanes.push_back({ { x1, x2 } });
        return static_cast<int>(m_lanes.size() - 1);
    }

    int count() const { return std::max<int>(1, static_cast<int>(m_lanes.size())); }

private:
    struct Span {
        int left;
        int right; // first column not covered
    };

    static bool isFree(const std::vector<Span>& lane, int x1, int x2)
    {
        return std::none_of(lane.begin(), lane.end(),
            [&](const Span& bar) { return bar.left <= x2 && x1 < bar.right; });
    }

    std::vector<std::vector<Span>> m_lanes;
};

// The columns [x1, x2) of each event's bar, worked out once per layout: an event is drawn in
// the row of every participant.
class EventColumns {
public:
    EventColumns(const StoryData& story, const Axis& axis)
        : m_story(story)
        , m_axis(axis)
        , m_columns(std::clamp<int>(story.eventCount, 0, kMaxEvents))
    {
    }

    // False when the index is out of range or the event's dates cannot be placed.
    bool get(int e, int& x1, int& x2)
    {
        if (e < 0 || e >= static_cast<int>(m_columns.size()))
            return false;
        Columns& columns = m_columns[e];
        if (!columns.known) {
            columns.known = true;
            columns.valid = compute(m_story.events[e], columns.x1, columns.x2);
        }
        x1 = columns.x1;
        x2 = columns.x2;
        return columns.valid;
    }

private:
    struct Columns {
        bool known = false;
        bool valid = false;
        int x1 = 0;
        int x2 = 0;
    };

    bool compute(const StoryEvent& event, int& x1, int& x2) const
    {
        DayTime from = event.span.Start();
        DayTime to = event.span.End();
        if (!m_axis.clamp(from) || !m_axis.clamp(to))
            return false;
        // An event that starts on the period's last day is drawn in that day's column; its
        // own column would lie past the right edge of the content, out of sight.
        const std::int64_t s = std::min(m_axis.dayOf(from), m_axis.dayCount - 1);
        std::int64_t t = m_axis.dayOf(to);
        // An event that ends on the day it starts is one day long.
        if (t < s + 1)
            t = t + 1;
        x1 = m_axis.column(s);
        x2 = m_axis.column(t);
        if (x2 <= x1)
            x2 = x1 + 1;
        return true;
    }

    const StoryData& m_story;
    const Axis& m_axis;
    std::vector<Columns> m_columns;
};

struct RowSource {
    SelectKind kind;
    int owner;
    const Text64* name;
    const SpanText* life;
    const EventList* events;
};

EventLayout::Row layoutRow(
    const RowSource& source, EventColumns& columns, const Axis& axis, int top)
{
    EventLayout::Row row;
    row.kind = source.kind;
    row.owner = source.owner;
    row.ownerName = source.name->str();

    LaneSet lanes;
    std::vector<int> laneOfBar;
    const int count = std::clamp<int>(source.events->count, 0, kMaxEvents);
    row.bars.reserve(count);
    laneOfBar.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int e = source.events->index[i];
        int x1 = 0;
        int x2 = 0;
        if (!columns.get(e, x1, x2))
            continue;
        laneOfBar.push_back(lanes.place(x1, x2));
        row.bars.push_back({ e, edges(x1, 0, x2, 0) });
    }

    const int bottom = top + lanes.count() * EventLayout::kBandHeight;
    for (std::size_t i = 0; i < row.bars.size(); ++i) {
        const int laneTop = top + laneOfBar[i] * EventLayout::kBandHeight;
        QRect& rect = row.bars[i].rect;
        rect = edges(rect.left(), laneTop + 1, rect.left() + rect.width(), laneTop + 20);
    }

    const int width = toInt(axis.width);
    row.box = edges(0, top, width, bottom);
    row.nameCell = edges(0, top, EventLayout::kNameCellWidth, bottom);

    DayTime lifeStart = source.life->Start();
    DayTime lifeEnd = source.life->End();
    if (axis.clamp(lifeStart) && axis.clamp(lifeEnd) && lifeStart <= lifeEnd) {
        const int x0 = axis.column(axis.dayOf(lifeStart));
        const int x1 = axis.column(axis.dayOf(lifeEnd));
        if (x1 > x0)
            row.lifeLine = edges(x0, bottom - EventLayout::kLifeLineHeight, x1, bottom);
    }
    return row;
}

} // namespace

EventLayout EventLayout::compute(
    const StoryData* story, const CompositeSelection* selection, int viewportWidth)
{
    EventLayout layout;
    if (!story || !selection)
        return layout;
    const int roleRows = std::clamp<int>(selection->roleCount, 0, kMaxRoles);
    const int groupRows = std::clamp<int>(selection->groupCount, 0, kMaxGroups);
    if (roleRows + groupRows == 0)
        return layout;
    Axis axis;
    if (!makeAxis(selection->periodSpan, viewportWidth, axis))
        return layout;

    layout.m_periodDays = axis.dayCount;
    for (std::int64_t x = kAxisOrigin; x <= axis.width; x += kLabelStep) {
        const double offset = static_cast<double>(x - kAxisOrigin) * axis.days
            / static_cast<double>(axis.axisWidth);
        // Through linear day numbers: a period may be longer than the span range of AddDays.
        layout.m_ticks.push_back({ toInt(x), DayTime::FromLinear(axis.start.Linear() + offset) });
    }

    std::vector<RowSource> sources;
    sources.reserve(roleRows + groupRows);
    const int roleLimit = std::clamp<int>(story->roleCount, 0, kMaxRoles);
    const int groupLimit = std::clamp<int>(story->groupCount, 0, kMaxGroups);
    for (int r = 0; r < roleRows; ++r) {
        const int owner = selection->roleIndex[r];
        if (owner < 0 || owner >= roleLimit)
            continue;
        const StoryRole& role = story->roles[owner];
        sources.push_back(
            { SelectKind::Person, owner, &role.name, &role.life, &selection->roleEvents[r] });
    }
    for (int g = 0; g < groupRows; ++g) {
        const int owner = selection->groupIndex[g];
        if (owner < 0 || owner >= groupLimit)
            continue;
        const StoryGroup& group = story->groups[owner];
        sources.push_back({ SelectKind::Organisation, owner, &group.name, &group.life,
            &selection->groupEvents[g] });
    }

    EventColumns columns(*story, axis);
    int top = kHeaderHeight;
    layout.m_rows.reserve(sources.size());
    for (const RowSource& source : sources) {
        layout.m_rows.push_back(layoutRow(source, columns, axis, top));
        top = layout.m_rows.back().box.bottom() + 1;
    }
    layout.m_contentSize = QSize(toInt(axis.width), top);
    return layout;
}

std::string EventLayout::Tick::label() const
{
    return formatDate(date);
}

QRect EventLayout::legendRect() const
{
    return QRect(0, 0, m_contentSize.width(), kBandHeight);
}

QRect EventLayout::scaleRect() const
{
    return QRect(0, kBandHeight, m_contentSize.width(), kBandHeight);
}

std::optional<EventLayout::Item> EventLayout::hitTest(const QPoint& point) const
{
    // Rows follow each other without gaps, top to bottom.
    const auto row = std::upper_bound(m_rows.begin(), m_rows.end(), point.y(),
        [](int y, const Row& r) { return y < r.box.top(); });
    if (row == m_rows.begin())
        return std::nullopt;
    const Row& candidate = *(row - 1);
    if (point.y() > candidate.box.bottom())
        return std::nullopt;
    const int rowIndex = static_cast<int>(row - 1 - m_rows.begin());
    for (const Bar& bar : candidate.bars) {
        if (bar.rect.contains(point))
            return Item { SelectKind::Event, bar.event, rowIndex, bar.rect };
    }
    if (candidate.nameCell.contains(point))
        return Item { candidate.kind, candidate.owner, rowIndex, candidate.nameCell };
    return std::nullopt;
}

std::optional<EventLayout::Item> EventLayout::find(
    SelectKind kind, int index, const std::string& ownerName) const
{
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        const int rowIndex = static_cast<int>(r);
        if (kind != SelectKind::Event) {
            if (row.kind == kind && row.owner == index)
                return Item { kind, index, rowIndex, row.nameCell };
            continue;
        }
        if (row.ownerName != ownerName)
            continue;
        for (const Bar& bar : row.bars) {
            if (bar.event == index)
                return Item { kind, index, rowIndex, bar.rect };
        }
    }
    return std::nullopt;
}
