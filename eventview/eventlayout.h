#pragma once

#include "eventview/selectkind.h"
#include "story/daytime.h"

#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StoryData;
struct CompositeSelection;

// The geometry of the composite view, computed from the story, the composite selection and the
// window width, without any widget or paint device. Coordinates are pixels relative to the
// content's top-left corner; rectangles follow QRect (right and bottom edges outside when built
// from a size).
//
// Layout: a legend band and a date-scale band, each 22 pixels high, then one row per person and
// one per organisation of the selection. A row holds its events' bars stacked in 22-pixel lanes:
// a bar takes the first lane in which no earlier bar of the row covers any of its columns
// x1 … x2 (x2 included; a bar itself covers x1 … x2 - 1). The time axis starts at x = 64; each
// whole day of the period gets at least one pixel, so the content may be wider than the window.
// Column arithmetic is 64-bit, so every period the dates can express lays out.
class EventLayout {
public:
    static constexpr int kBandHeight = 22;
    static constexpr int kAxisOrigin = 64;
    static constexpr int kNameCellWidth = 62;
    static constexpr int kSeparatorLeft = 60;
    static constexpr int kLabelStep = 100;
    static constexpr int kLabelOffset = 36;
    static constexpr int kLifeLineHeight = 3;
    static constexpr int kHeaderHeight = 2 * kBandHeight;

    struct Bar {
        int event = -1; // index into StoryData::events
        QRect rect;
    };

    struct Row {
        SelectKind kind = SelectKind::Person; // Person or Organisation
        int owner = -1; // index into roles or groups
        std::string ownerName; // GBK bytes
        QRect box;
        QRect nameCell;
        QRect lifeLine; // empty when the life span draws no line
        std::vector<Bar> bars;
    };

    struct Tick {
        int x = 0;
        DayTime date;
        // "%04d-%02d-%02d" of the date (each field -1 when it cannot be converted).
        std::string label() const;
    };

    // An item under a point, or the place of a selected item.
    struct Item {
        SelectKind kind = SelectKind::Event;
        int index = -1; // index into events, roles or groups
        int row = -1; // index into rows()
        QRect rect;
    };

    // An empty layout: nothing to draw, content size 0 × 0.
    EventLayout() = default;

    // Lays out the selection for a window (viewport) of the given width. A null story or
    // selection, or a selection without people and organisations, gives an empty layout.
    static EventLayout compute(
        const StoryData* story, const CompositeSelection* selection, int viewportWidth);

    bool isEmpty() const { return m_rows.empty(); }
    // Width and height of the whole content (0 × 0 when empty).
    QSize contentSize() const { return m_contentSize; }
    // Whole days of the period as drawn (at least 1).
    std::int64_t periodDays() const { return m_periodDays; }

    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<Tick>& ticks() const { return m_ticks; }
    QRect legendRect() const;
    QRect scaleRect() const;

    // The first item, in drawing order (rows top to bottom, in each row its bars in list order,
    // then its name cell), whose rectangle contains the point.
    std::optional<Item> hitTest(const QPoint& contentPoint) const;
    // Where an item is drawn: a person or organisation by index; an event by index in the row of
    // the owner with that name. Nothing when it is not in the layout.
    std::optional<Item> find(SelectKind kind, int index, const std::string& ownerName) const;

private:
    QSize m_contentSize { 0, 0 };
    std::int64_t m_periodDays = 0;
    std::vector<Row> m_rows;
    std::vector<Tick> m_ticks;
};
