#pragma once

#include "eventview/eventlayout.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <optional>

class QPainter;
struct StoryData;

// Paints an EventLayout with a QPainter onto any paint device (a widget, an image, a printer).
// The painter's coordinates must be content coordinates: callers translate by the scroll position
// or the page offset first. Only what lies in the given area is drawn; the area is filled white
// first.
class EventPainter {
public:
    static constexpr QColor kBackground = QColor(255, 255, 255);
    static constexpr QColor kBarColour = QColor(180, 128, 128);
    static constexpr QColor kLifeLineColour = QColor(128, 128, 180);
    static constexpr QColor kDotColour = QColor(0, 0, 0);
    // The bump edge of the selected bar: raised outer, sunken inner.
    static constexpr QColor kEdgeLight = QColor(227, 227, 227);
    static constexpr QColor kEdgeDarkShadow = QColor(105, 105, 105);
    static constexpr QColor kEdgeShadow = QColor(160, 160, 160);
    static constexpr QColor kEdgeHighlight = QColor(255, 255, 255);

    // The legend above the date scale.
    static QString legendText();
    // A sans-serif face whose lines fit a 19-pixel bar, with Chinese glyphs where the system
    // has them.
    static QFont labelFont();

    explicit EventPainter(QFont font = labelFont());

    // Paints the part of the content inside area. frame is the rectangle of the selected bar,
    // drawn with a bump edge. The story must be the one the layout was computed from; without a
    // story only the background is drawn.
    void paint(QPainter& painter, const EventLayout& layout, const StoryData* story,
        const QRect& area, const std::optional<QRect>& frame = std::nullopt) const;

    // Paints, over what paint drew, the date rows and the name column where the view shows
    // them while scrolled by offset: they stay in view as frozen headers. view is the area shown,
    // in content coordinates.
    void paintFrozen(QPainter& painter, const EventLayout& layout, const StoryData* story,
        const QRect& view) const;

    // Draws a dotted frame just inside rect.
    static void drawDottedFrame(QPainter& painter, const QRect& rect);
    // Draws a bump edge just inside rect.
    static void drawBumpEdge(QPainter& painter, const QRect& rect);

private:
    void paintHeader(QPainter& painter, const EventLayout& layout, const QRect& area) const;
    void paintRow(QPainter& painter, const EventLayout::Row& row, const StoryData& story,
        const QRect& area) const;

    QFont m_font;
};
