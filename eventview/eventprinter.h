#pragma once

#include "eventview/eventlayout.h"
#include "eventview/eventpainter.h"

#include <QRect>
#include <QSize>

#include <optional>

class QPagedPaintDevice;
class QPainter;
struct StoryData;

// Prints a composite-view layout as it is drawn on the screen, cut into as many pages as it
// needs: across first, then down. One layout pixel is printed at 1/96 inch.
class EventPrinter {
public:
    static constexpr double kLayoutDpi = 96.0;

    EventPrinter(const EventLayout& layout, const StoryData* story, const EventPainter& painter,
        std::optional<QRect> frame = std::nullopt);

    // Columns × rows of pages of pageSize layout pixels needed for content (at least 1 × 1).
    static QSize pageGrid(const QSize& content, const QSize& pageSize);

    // Paints page number page (0-based, across then down) of pageSize layout pixels, with the
    // painter's origin at the page's top-left corner in layout pixels.
    void paintPage(QPainter& painter, int page, const QSize& pageSize) const;

    // Prints every page on the device; returns the number of pages, 0 when the device could not
    // be opened for painting.
    int print(QPagedPaintDevice& device) const;

private:
    const EventLayout& m_layout;
    const StoryData* m_story;
    const EventPainter& m_painter;
    std::optional<QRect> m_frame;
};
