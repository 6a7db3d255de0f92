/*
 * Builds small stories in a fixture, computes their layout and checks it as rectangles and, in
 * several tests, also as pixels of an image rendered from the same story and selection. The
 * expected numbers share one geometry: a 44-pixel scale band on top, a 64-pixel name cell at the
 * left and lanes 22 pixels high. At width 1000, day d of a 100-day period therefore starts at
 * column 64 + d * 936 / 100. People and events are added first, then setPeriod is called, then the
 * layout is computed. The last test sends a layout through EventPrinter to check paging.
 */
#include "eventview/eventlayout.h"
#include "eventview/eventpainter.h"
#include "eventview/eventprinter.h"

#include "pixels.h"
#include "storyfixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using Date = StoryFixture::Date;

constexpr Date kJan1 { 2020, 1, 1 };
// 100 days after 2020-01-01.
constexpr Date kApr10 { 2020, 4, 10 };

// The probe line of lane k in the row whose box starts at top.
int laneLine(int top, int k)
{
    // A lane is 22 pixels high, so 11 lands halfway down it, inside the 19-pixel bar that starts
    // one pixel below the lane's top. For top 44 and k 2 the result is 99.
    return top + 22 * k + 11;
}

// The first three events share 25 to 30 January and so need three lanes. The fourth starts after
// they have all ended and returns to the first lane. 乙 takes part in the fourth alone, so that row
// needs one lane.
TEST(EventLayoutTest, OverlappingEventsStackInLanesAndDisjointOnesShareTheFirst)
{
    StoryFixture f;
    f.addPerson("甲", kJan1, { 2020, 12, 31 });
    f.addPerson("乙", kJan1, { 2020, 12, 31 });
    f.addEvent("一", { 2020, 1, 10 }, { 2020, 1, 30 }, { "甲" });
    f.addEvent("二", { 2020, 1, 20 }, { 2020, 2, 10 }, { "甲" });
    f.addEvent("三", { 2020, 1, 25 }, { 2020, 2, 20 }, { "甲" });
    f.addEvent("四", { 2020, 3, 1 }, { 2020, 3, 10 }, { "甲", "乙" });
    f.setPeriod(kJan1, kApr10);

    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 1000);
    ASSERT_EQ(layout.rows().size(), 2u);
    // Three lanes make 3 * 22 = 66 pixels from the bottom of the scale band at 44, so the next row
    // starts at 44 + 66 = 110.
    EXPECT_EQ(layout.rows()[0].box, QRect(0, 44, 1000, 66));
    EXPECT_EQ(layout.rows()[1].box, QRect(0, 110, 1000, 22));

    const QImage image = renderContent(f.story.get(), f.selection.get(), 1000, 200);
    const QColor bar = EventPainter::kBarColour;
    // 2020-01-27 lies in the first three events: one in each lane.
    const int overlap = 64 + 26 * 936 / 100 + 2;
    // Day 26 gives 64 + 243 + 2 = 309, the division dropping the fraction of 243.36. The extra 2
    // moves the probe off the first column of the day, which is 9 pixels wide.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(pixel(image, overlap, laneLine(44, k)), bar) << "lane " << k;
    // 2020-03-05 lies only in the fourth event, which takes the first lane in both rows.
    const int later = 64 + 64 * 936 / 100 + 2;
    // Day 64 gives 64 + 599 + 2 = 665. The first row is still three lanes high there, but its
    // second lane must be free of bars.
    EXPECT_EQ(pixel(image, later, laneLine(44, 0)), bar);
    EXPECT_NE(pixel(image, later, laneLine(44, 1)), bar);
    EXPECT_EQ(pixel(image, later, laneLine(110, 0)), bar);
    // Each row's life line runs along the last three pixel rows of its box.
    EXPECT_EQ(pixel(image, 500, 107), EventPainter::kLifeLineColour);
    // The first box covers 44 to 109 and the second 110 to 131, so 106 is just above the first
    // life line and 140 lies below both rows.
    EXPECT_EQ(pixel(image, 500, 109), EventPainter::kLifeLineColour);
    EXPECT_NE(pixel(image, 500, 106), EventPainter::kLifeLineColour);
    EXPECT_EQ(pixel(image, 500, 131), EventPainter::kLifeLineColour);
    EXPECT_EQ(pixel(image, 500, 140), EventPainter::kBackground);
}

// In days the bars run 10 to 20, 20 to 30 and 0 to 10. The second may follow the first in its
// lane, but the third ends on day 10, where the first starts, and so moves down a lane.
TEST(EventLayoutTest, LanesDoNotDependOnWhatIsVisible)
{
    // A bar that starts in the column where an earlier bar ends shares its lane; one that ends
    // where a later bar starts does not (its last column is tested too).
    StoryFixture f;
    f.addPerson("甲", kJan1, { 2020, 12, 31 });
    f.addEvent("一", { 2020, 1, 11 }, { 2020, 1, 21 }, { "甲" });
    f.addEvent("二", { 2020, 1, 21 }, { 2020, 1, 31 }, { "甲" });
    f.addEvent("三", { 2020, 1, 1 }, { 2020, 1, 11 }, { "甲" });
    f.setPeriod(kJan1, kApr10);

    // These widths leave 236, 936 and 4936 columns for 100 days, from about 2 to 49 pixels a day.
    // Rounding to columns must not change a lane.
    for (int width : { 300, 1000, 5000 }) {
        const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), width);
        ASSERT_EQ(layout.rows().size(), 1u);
        const auto& bars = layout.rows()[0].bars;
        ASSERT_EQ(bars.size(), 3u);
        // 45 is one pixel below the row's top at 44, and 67 is one 22-pixel lane further down.
        EXPECT_EQ(bars[0].rect.top(), 45) << width;
        EXPECT_EQ(bars[1].rect.top(), 45) << width;
        EXPECT_EQ(bars[2].rect.top(), 67) << width;
        EXPECT_EQ(bars[0].rect.height(), 19);
        EXPECT_EQ(layout.rows()[0].box.height(), 44);
    }
}

// windowWidth is what compute is asked for. The content can come out wider when the period has
// more days than there are columns.
struct SameDayCase {
    const char* what;
    Date periodEnd;
    int windowWidth;
    int dayWidth; // expected width of a one-day bar
};

class SameDayEventTest : public ::testing::TestWithParam<SameDayCase> { };

// Start and end are the same date, so their difference is zero and the bar must take the width of
// a whole day instead: 936 / 100 gives 9.
TEST_P(SameDayEventTest, IsOneDayWideAndAtLeastOnePixel)
{
    const SameDayCase& c = GetParam();
    StoryFixture f;
    f.addPerson("甲", kJan1, c.periodEnd);
    f.addEvent("当日", { 2020, 1, 11 }, { 2020, 1, 11 }, { "甲" });
    f.setPeriod(kJan1, c.periodEnd);

    const EventLayout layout
        = EventLayout::compute(f.story.get(), f.selection.get(), c.windowWidth);
    ASSERT_EQ(layout.rows().size(), 1u);
    const QRect bar = layout.rows()[0].bars.at(0).rect;
    EXPECT_EQ(bar.width(), c.dayWidth) << c.what;

    // The image is only as wide as the window. In the 6,000-day case it shows the left 300 columns
    // of the content, and day 10 falls near column 74, inside it.
    const QImage image = renderContent(f.story.get(), f.selection.get(), c.windowWidth, 80);
    // The bar's name covers part of it: count what is not background between the name cell's
    // separator and the row frame's right edge.
    const int right = c.windowWidth - 1;
    // At width 1000 the range from 64 to 999 holds 935 columns, so 926 background pixels leave a
    // bar of 9.
    EXPECT_EQ(right - 64 - countOnRow(image, laneLine(44, 0), 64, right, EventPainter::kBackground),
        c.dayWidth)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Widths, SameDayEventTest,
    ::testing::Values(SameDayCase { "100 days in 1000 pixels", kApr10, 1000, 9 },
        // 6,000 days widen the content to 6,065 pixels: about one pixel a day.
        SameDayCase { "6000 days in 300 pixels", { 2036, 6, 5 }, 300, 1 }));

// 500 days do not fit beside the name cell in 300 pixels, so the content grows to 500 + 65 = 565,
// by the same sum that gives 6,065 for 6,000 days.
TEST(EventLayoutTest, FiveHundredDaysInThreeHundredPixelsGive565PixelsWithLabelsEvery100)
{
    StoryFixture f;
    f.addPerson("甲", kJan1, { 2021, 12, 31 });
    f.addEvent("一", { 2020, 2, 1 }, { 2020, 3, 1 }, { "甲" });
    f.setPeriod(kJan1, { 2021, 5, 15 }); // 500 days

    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 300);
    EXPECT_EQ(layout.periodDays(), 500);
    EXPECT_EQ(layout.contentSize(), QSize(565, 44 + 22));
    std::vector<int> xs;
    for (const auto& tick : layout.ticks())
        xs.push_back(tick.x);
    EXPECT_EQ(xs, (std::vector<int> { 64, 164, 264, 364, 464, 564 }));
    // Calling front() or back() on an empty list is undefined, so the test stops here if there are
    // no ticks.
    ASSERT_FALSE(layout.ticks().empty());
    EXPECT_EQ(layout.ticks().front().label(), "2020-01-01");
    // Counted from 0, this is day 499, one day before the period's end. The tick at 564 stands in
    // the last of the 565 columns.
    EXPECT_EQ(layout.ticks().back().label(), "2021-05-14");

    // Wider than the content, so that the last tick is drawn whole.
    const QImage image = renderContent(f.story.get(), f.selection.get(), 600, 80);
    for (int x : xs) {
        // The tick is a dotted 3 × 5 frame 16 pixels below the top of the scale band.
        EXPECT_GT(countOnRow(image, 38, x, x + 3, EventPainter::kDotColour), 0) << x;
    }
}

// One life covers the whole period, one ends before it and one starts inside it. The shared event
// gives all three a row, even the person who died in 2010.
TEST(EventLayoutTest, LifeLinesAreCutAtThePeriodsEdges)
{
    StoryFixture f;
    f.addPerson("长寿", { 2019, 1, 1 }, { 2021, 12, 31 });
    f.addPerson("早逝", { 2000, 1, 1 }, { 2010, 1, 1 });
    f.addPerson("晚生", { 2020, 2, 20 }, { 2030, 1, 1 });
    f.addEvent("一", { 2020, 1, 10 }, { 2020, 1, 12 }, { "长寿", "早逝", "晚生" });
    f.setPeriod(kJan1, kApr10);

    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 1000);
    ASSERT_EQ(layout.rows().size(), 3u);
    EXPECT_EQ(layout.rows()[0].lifeLine, QRect(64, 63, 936, 3));
    EXPECT_TRUE(layout.rows()[1].lifeLine.isEmpty());
    // 20 February is day 50, so the line starts at 64 + 468 = 532 and runs to the right edge. The
    // third box starts at 88, which puts the line at 88 + 19 = 107.
    EXPECT_EQ(layout.rows()[2].lifeLine, QRect(64 + 50 * 936 / 100, 107, 1000 - 532, 3));

    const QImage image = renderContent(f.story.get(), f.selection.get(), 1000, 140);
    const QColor blue = EventPainter::kLifeLineColour;
    // 64, 86 and 108 are the middle pixel rows of the three places where a life line can be, in
    // boxes that start at 44, 66 and 88.
    EXPECT_EQ(countOnRow(image, 64, 0, 1000, blue), 936);
    EXPECT_EQ(countOnRow(image, 86, 0, 1000, blue), 0);
    EXPECT_EQ(countOnRow(image, 108, 0, 1000, blue), 1000 - 532);
    EXPECT_EQ(pixel(image, 532, 108), blue);
}

struct PeriodCase {
    const char* what;
    DayTime from;
    DayTime to;
    DayTime eventFrom;
    DayTime eventTo;
};

class UnusualPeriodTest : public ::testing::TestWithParam<PeriodCase> { };

// Checks bounds that must hold whatever the period, not exact columns, so that one body serves all
// the cases.
TEST_P(UnusualPeriodTest, LaysOutInsideTheContent)
{
    const PeriodCase& c = GetParam();
    StoryFixture f;
    f.addPerson("甲", { 100, 1, 1 }, { 9999, 12, 31 });
    // addEvent takes whole dates, so the span is overwritten afterwards with values that can carry
    // hours. This happens before setPeriod, so the period is applied to the final span.
    StoryEvent& event = f.story->events[f.addEvent("事", kJan1, kJan1, { "甲" })];
    event.span.Format(c.eventFrom, c.eventTo);
    f.setPeriod(c.from, c.to);
    // This life covers each period used here, so the person must be selected. Checking it first
    // tells a failed selection from a failed layout.
    ASSERT_EQ(f.selection->roleCount, 1) << c.what;

    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 800);
    ASSERT_EQ(layout.rows().size(), 1u);
    const int width = layout.contentSize().width();
    const QRect bar = layout.rows()[0].bars.at(0).rect;
    EXPECT_GE(bar.left(), 64) << c.what;
    // QRect::right() is left + width - 1, so a one-pixel bar starting at column width just meets
    // this bound.
    EXPECT_LE(bar.right(), width) << c.what;
    EXPECT_GE(bar.width(), 1) << c.what;
    const QRect life = layout.rows()[0].lifeLine;
    if (!life.isEmpty()) {
        EXPECT_GE(life.left(), 64) << c.what;
        EXPECT_LE(life.right(), width) << c.what;
    }
    EXPECT_FALSE(layout.ticks().empty());
    // find returns 0 only if the label begins with this text; when the text is absent it returns
    // npos, which passes.
    for (const auto& tick : layout.ticks())
        EXPECT_NE(tick.label().find("-001"), 0u) << c.what << " " << tick.label();
}

DayTime at(int year, int month, int day, int hour = 0)
{
    return DayTime::FromFields(year, month, day, hour);
}

// In the zero-length and reversed cases the event runs from 2019 to 2021, past both ends of the
// period, so its bar has to be cut to the content.
INSTANTIATE_TEST_SUITE_P(Periods, UnusualPeriodTest,
    ::testing::Values(PeriodCase { "half a day", at(2020, 1, 1, 6), at(2020, 1, 1, 18),
                          at(2020, 1, 1, 8), at(2020, 1, 1, 9) },
        PeriodCase {
            "zero length", at(2020, 1, 1), at(2020, 1, 1), at(2019, 1, 1), at(2021, 1, 1) },
        PeriodCase { "reversed", at(2020, 6, 1), at(2020, 1, 1), at(2019, 1, 1), at(2021, 1, 1) },
        PeriodCase { "event on the last day", at(2020, 1, 1), at(2020, 1, 4), at(2020, 1, 4),
            at(2020, 1, 4) },
        // 3.6 million days: the column products overflow 32 bits.
        PeriodCase { "years 100 to 9999", at(100, 1, 1), at(9999, 12, 31), at(9990, 1, 1),
            at(9995, 1, 1) }));

// At about one pixel a day, 1 January 9990 lies 3,651 days before the period's end, so the bar
// should start near width - 3,650, between the two limits below.
TEST(EventLayoutTest, VeryLongPeriodPlacesLateEventsAtTheRight)
{
    StoryFixture f;
    f.addPerson("甲", { 100, 1, 1 }, { 9999, 12, 31 });
    f.addEvent("晚", { 9990, 1, 1 }, { 9995, 1, 1 }, { "甲" });
    f.setPeriod({ 100, 1, 1 }, { 9999, 12, 31 });
    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 800);
    ASSERT_EQ(layout.rows().size(), 1u);
    const int width = layout.contentSize().width();
    EXPECT_GT(width, 3'600'000);
    const QRect bar = layout.rows()[0].bars.at(0).rect;
    EXPECT_GT(bar.left(), width - 5000);
    EXPECT_LT(bar.left(), width - 1500);
}

// The person's only event is of kind kEventSystem, which yields no row, so even a valid selection
// gives an empty layout.
TEST(EventLayoutTest, NothingToDrawWithoutSelectionOrRows)
{
    StoryFixture f;
    f.addPerson("主角", kJan1, { 2020, 12, 31 });
    StoryEvent& enter = f.story->events[f.addEvent("主角进入剧情", kJan1, kJan1, { "主角" })];
    enter.kind = kEventSystem;
    f.setPeriod(kJan1, kApr10);

    EXPECT_TRUE(EventLayout::compute(f.story.get(), nullptr, 500).isEmpty());
    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 500);
    EXPECT_TRUE(layout.isEmpty());
    EXPECT_EQ(layout.contentSize(), QSize(0, 0));
    EXPECT_TRUE(allWhite(renderContent(f.story.get(), f.selection.get(), 300, 100)));
}

TEST(EventLayoutTest, HitTestFollowsDrawingOrder)
{
    StoryFixture f;
    const int a = f.addPerson("甲", kJan1, { 2020, 12, 31 });
    const int g = f.addGroup("帮", kJan1, { 2020, 12, 31 });
    const int e = f.addEvent("会", { 2020, 1, 11 }, { 2020, 1, 21 }, { "甲", "帮" });
    f.setPeriod(kJan1, kApr10);
    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 1000);
    ASSERT_EQ(layout.rows().size(), 2u);
    const QRect bar = layout.rows()[1].bars[0].rect;

    // The event has a bar in both rows with the same kind and index, so row is what tells which
    // one was hit.
    const auto onBar = layout.hitTest(bar.topLeft());
    ASSERT_TRUE(onBar);
    EXPECT_EQ(onBar->kind, SelectKind::Event);
    EXPECT_EQ(onBar->index, e);
    EXPECT_EQ(onBar->row, 1);
    // Right and bottom edges lie outside.
    EXPECT_FALSE(layout.hitTest(QPoint(bar.left() + bar.width(), bar.top())));
    // Column 5 is in the name cell. Height 70 falls in the second row (66 to 87), 50 in the first
    // (44 to 65), 30 in the scale band and 88 just below the content.
    const auto name = layout.hitTest(QPoint(5, 70));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->kind, SelectKind::Organisation);
    EXPECT_EQ(name->index, g);
    EXPECT_EQ(layout.hitTest(QPoint(5, 50))->index, a);
    EXPECT_FALSE(layout.hitTest(QPoint(5, 30)));
    EXPECT_FALSE(layout.hitTest(QPoint(5, 88)));

    // The row's name picks one of the event's two bars; a name that no row has finds nothing.
    const auto framed = layout.find(SelectKind::Event, e, StoryFixture::gbk("帮"));
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->rect, bar);
    EXPECT_FALSE(layout.find(SelectKind::Event, e, StoryFixture::gbk("无")));
}

TEST(EventPrinterTest, PrintsTheTimeLineAcrossPages)
{
    StoryFixture f;
    f.addPerson("甲", kJan1, { 2036, 12, 31 });
    f.addEvent("一", { 2020, 1, 11 }, { 2020, 3, 1 }, { "甲" });
    f.addEvent("二", { 2035, 1, 1 }, { 2035, 3, 1 }, { "甲" });
    f.setPeriod(kJan1, { 2036, 6, 5 }); // 6,000 days: 6,065 pixels wide
    const EventLayout layout = EventLayout::compute(f.story.get(), f.selection.get(), 800);
    const EventPainter painter;
    const EventPrinter printer(layout, f.story.get(), painter);

    const QSize page(1000, 700);
    // 6,065 columns on pages of 1000 round up to 7, and the 66 pixels of height fit on one.
    EXPECT_EQ(EventPrinter::pageGrid(layout.contentSize(), page), QSize(7, 1));
    QImage first(page, QImage::Format_RGB32);
    QImage last(page, QImage::Format_RGB32);
    {
        // The block ends both painters before the images are read. Pages count from 0, so page 5
        // shows columns 5000 to 5999.
        QPainter p(&first);
        printer.paintPage(p, 0, page);
        QPainter q(&last);
        printer.paintPage(q, 5, page);
    }
    EXPECT_GT(countOnRow(first, laneLine(44, 0), 0, 1000, EventPainter::kBarColour), 0);
    // The second event, near the end of the period, is on the sixth page.
    EXPECT_GT(countOnRow(last, laneLine(44, 0), 0, 1000, EventPainter::kBarColour), 0);
    EXPECT_GT(countOnRow(last, 64, 0, 1000, EventPainter::kLifeLineColour), 900);
}

} // namespace
