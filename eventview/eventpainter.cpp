/*
 * Draws the composite view from the geometry held in an EventLayout, with the names and dates
 * looked up in the story. paint covers one area: the header first, then the rows that reach into
 * it, then the bump edge of the selection on top. paintFrozen goes over the result of paint and
 * repeats the name column and the date bands at the edges of a scrolled view, through the same row
 * and header routines. Between calls the object keeps just its font, and changes to the QPainter's
 * state are undone before returning.
 */
#include "eventview/eventpainter.h"

#include "story/gbkcodec.h"
#include "story/storydata.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Text stays on one line and, without TextDontClip, is cut at its rectangle, so a long event name
// ends at its bar's edge instead of running into the next lane.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

QString fromGbk(const Text64& text)
{
    return QString::fromStdString(GbkCodec::toUtf8(text.view()));
}

} // namespace

// In English: brown bars are events and the left column holds people or organisations, a click
// selecting the matching entry in the panel; the blue line is the life span. The colours named
// here must agree with kBarColour and kLifeLineColour.
QString EventPainter::legendText()
{
    return QStringLiteral(
        "    褐色长条表示事件，点击将选中面板上的对应事件；左侧为人物或组织，"
        "点击将选中面板上的对应人物或组织，其参与的事件在同一方框中，蓝线为生存期");
}

QFont EventPainter::labelFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei") });
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    // A cell 18 pixels high: take the largest size whose line still fits.
    for (int size = 15; size > 9; --size) {
        // The last size tried is 10, which stays set even if its line is higher than 18 pixels.
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= 18)
            break;
    }
    return font;
}

EventPainter::EventPainter(QFont font)
    : m_font(std::move(font))
{
}

void EventPainter::paint(QPainter& painter, const EventLayout& layout, const StoryData* story,
    const QRect& area, const std::optional<QRect>& frame) const
{
    painter.save();
    painter.fillRect(area, kBackground);
    if (layout.isEmpty() || !story) {
        painter.restore();
        return;
    }
    painter.setClipRect(area);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);

    paintHeader(painter, layout, area);

    const auto& rows = layout.rows();
    // Rows are sorted top to bottom: start at the first one that reaches into the area.
    auto row = std::lower_bound(rows.begin(), rows.end(), area.top(),
        [](const EventLayout::Row& r, int y) { return r.box.bottom() < y; });
    // QRect::bottom() is the last pixel row inside the box: a 22-pixel box at 44 ends at 65, so it
    // is painted for an area starting at 65 and skipped for one starting at 66.
    for (; row != rows.end() && row->box.top() <= area.bottom(); ++row)
        paintRow(painter, *row, *story, area);

    if (frame)
        drawBumpEdge(painter, *frame);
    painter.restore();
}

void EventPainter::paintFrozen(
    QPainter& painter, const EventLayout& layout, const StoryData* story, const QRect& view) const
{
    if (layout.isEmpty() || !story)
        return;
    painter.save();
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (view.left() > 0) {
        // The names, drawn at the left edge of what is shown: the rows painted again, cut to
        // their name cells, so that every line looks as it does unscrolled.
        painter.save();
        // Puts x = 0 on the view's left edge, so the rows keep their own coordinates: scrolled to
        // 300, the name column 0 … 61 appears at 300 … 361.
        painter.translate(view.left(), 0);
        const QRect column(0, view.top(), EventLayout::kNameCellWidth, view.height());
        painter.setClipRect(column);
        painter.fillRect(column, kBackground);
        for (const EventLayout::Row& row : layout.rows()) {
            if (row.box.intersects(column))
                paintRow(painter, row, *story, column);
        }
        painter.restore();
    }
    // Comes after the names so that the header covers them in the top-left corner. The shift is
    // vertical only, which keeps the dates above their columns.
    if (view.top() > 0) {
        // The legend and the dates, drawn at the top edge of what is shown.
        const QRect header = layout.legendRect().united(layout.scaleRect());
        painter.save();
        painter.translate(0, view.top());
        const QRect band(view.left(), 0, view.width(), header.bottom() + 1);
        painter.setClipRect(band);
        painter.fillRect(band, kBackground);
        paintHeader(painter, layout, band);
        painter.restore();
    }
    painter.restore();
}

void EventPainter::paintHeader(
    QPainter& painter, const EventLayout& layout, const QRect& area) const
{
    const QRect legend = layout.legendRect();
    if (legend.intersects(area))
        painter.drawText(legend, kTextFlags, legendText());

    const QRect scale = layout.scaleRect();
    if (!scale.intersects(area))
        return;
    const int right = scale.right() + 1;
    for (const EventLayout::Tick& tick : layout.ticks()) {
        const int labelLeft = tick.x - EventLayout::kLabelOffset;
        // A tick at 164 has its label at 128; it is skipped when the area starts beyond 264 or
        // ends before 128.
        if (tick.x + EventLayout::kLabelStep < area.left() || labelLeft > area.right())
            continue;
        const QRect label(labelLeft, scale.top(), right - labelLeft, scale.height());
        painter.drawText(label, kTextFlags, QString::fromStdString(tick.label()));
        drawDottedFrame(painter, QRect(tick.x, scale.top() + 16, 3, 5));
    }
    drawDottedFrame(painter, scale);
}

void EventPainter::paintRow(
    QPainter& painter, const EventLayout::Row& row, const StoryData& story, const QRect& area) const
{
    for (const EventLayout::Bar& bar : row.bars) {
        if (!bar.rect.intersects(area))
            continue;
        painter.fillRect(bar.rect, kBarColour);
        painter.drawText(bar.rect, kTextFlags, fromGbk(story.events[bar.event].name));
    }
    drawDottedFrame(painter, row.box);
    if (row.nameCell.intersects(area)) {
        painter.drawText(
            row.nameCell, kTextFlags, QString::fromStdString(GbkCodec::toUtf8(row.ownerName)));
        drawDottedFrame(painter,
            QRect(EventLayout::kSeparatorLeft, row.box.top(),
                EventLayout::kNameCellWidth - EventLayout::kSeparatorLeft, row.box.height()));
    }
    // Painted last, so the line lies over bars and frames. It needs no test against area because
    // both callers have set a clip.
    if (!row.lifeLine.isEmpty())
        painter.fillRect(row.lifeLine, kLifeLineColour);
}

void EventPainter::drawDottedFrame(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    painter.save();
    QPen pen(kDotColour, 1);
    pen.setDashPattern({ 1, 1 });
    // A square cap would lengthen the dashes by half a pixel at both ends and close the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect covers one pixel more than the given width and height, so a 3 ×
    // 5 tick mark is passed as 2 × 4.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void EventPainter::drawBumpEdge(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.right();
    const int b = rect.bottom();
    auto hline = [&](int x1, int x2, int y, QColor colour) {
        if (x2 >= x1)
            painter.fillRect(QRect(x1, y, x2 - x1 + 1, 1), colour);
    };
    auto vline = [&](int x, int y1, int y2, QColor colour) {
        if (y2 >= y1)
            painter.fillRect(QRect(x, y1, 1, y2 - y1 + 1), colour);
    };
    hline(l, r, t, kEdgeLight);
    vline(l, t, b, kEdgeLight);
    // The dark edges come second and so take the top-right and bottom-left corners.
    hline(l, r, b, kEdgeDarkShadow);
    vline(r, t, b, kEdgeDarkShadow);
    // r and b are inclusive: a width of 3 gives r - l = 2 and leaves one column for the inner
    // ring, a width of 2 leaves none.
    if (r - l < 2 || b - t < 2)
        return;
    hline(l + 1, r - 1, t + 1, kEdgeShadow);
    vline(l + 1, t + 1, b - 1, kEdgeShadow);
    hline(l + 1, r - 1, b - 1, kEdgeHighlight);
    vline(r - 1, t + 1, b - 1, kEdgeHighlight);
}
