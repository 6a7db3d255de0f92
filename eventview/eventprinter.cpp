/*
 * Cuts the layout into a grid of pages and paints them through EventPainter, moving the origin and
 * the painted area from page to page. print works out the scale and page size, and paintPage does
 * the rest in layout pixels.
 */
#include "eventview/eventprinter.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

// The layout, story and painter are held by reference or pointer, so they must outlive this
// object.
EventPrinter::EventPrinter(const EventLayout& layout, const StoryData* story,
    const EventPainter& painter, std::optional<QRect> frame)
    : m_layout(layout)
    , m_story(story)
    , m_painter(painter)
    , m_frame(frame)
{
}

QSize EventPrinter::pageGrid(const QSize& content, const QSize& pageSize)
{
    auto pagesFor = [](int length, int page) {
        if (page <= 0 || length <= 0)
            return 1;
        // Rounds up: 2500 pixels on pages of 1000 give 3499 / 1000 = 3.
        return (length + page - 1) / page;
    };
    return QSize(
        pagesFor(content.width(), pageSize.width()), pagesFor(content.height(), pageSize.height()));
}

void EventPrinter::paintPage(QPainter& painter, int page, const QSize& pageSize) const
{
    const QSize grid = pageGrid(m_layout.contentSize(), pageSize);
    // On a grid 3 pages wide, page 4 is column 1, row 1.
    const QPoint origin(
        (page % grid.width()) * pageSize.width(), (page / grid.width()) * pageSize.height());
    painter.save();
    painter.translate(-origin);
    m_painter.paint(painter, m_layout, m_story, QRect(origin, pageSize), m_frame);
    painter.restore();
}

int EventPrinter::print(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // At 1200 dpi the scale is 12.5, so a device width of 9600 holds 768 layout pixels.
    const double scale = std::max(1, device.logicalDpiX()) / kLayoutDpi;
    const QSize pageSize(std::max(1, static_cast<int>(device.width() / scale)),
        std::max(1, static_cast<int>(device.height() / scale)));
    const QSize grid = pageGrid(m_layout.contentSize(), pageSize);
    const int pages = grid.width() * grid.height();
    for (int page = 0; page < pages; ++page) {
        // begin has already opened the first page.
        if (page > 0 && !device.newPage())
            break;
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, page, pageSize);
        painter.restore();
    }
    painter.end();
    return pages;
}
