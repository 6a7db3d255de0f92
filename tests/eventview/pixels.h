#pragma once

#include "eventview/eventlayout.h"
#include "eventview/eventpainter.h"

#include <QImage>
#include <QPainter>

#include <optional>

struct StoryData;
struct CompositeSelection;

// Renders the content of a story's composite view, for a window of the given width, into an
// image of that size.
inline QImage renderContent(const StoryData* story, const CompositeSelection* selection, int width,
    int height, std::optional<QRect> frame = std::nullopt)
{
    const EventLayout layout = EventLayout::compute(story, selection, width);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    EventPainter().paint(painter, layout, story, image.rect(), frame);
    return image;
}

inline QColor pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// How many pixels of row y, from x0 up to (not including) x1, have the colour.
inline int countOnRow(const QImage& image, int y, int x0, int x1, const QColor& colour)
{
    int count = 0;
    for (int x = x0; x < x1; ++x)
        count += pixel(image, x, y) == colour;
    return count;
}

// True when every pixel of the image is white.
inline bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pixel(image, x, y) != EventPainter::kBackground)
                return false;
        }
    }
    return true;
}
