/*
 * Checks the conversion between calendar fields, OLE day numbers and 14-character stamps, and the
 * arithmetic and comparisons built on it. The first tests convert in both directions from year 100
 * to year 9999; the later ones cover rejected input, rounding, and spans made of two stamps with
 * their overlap. Invalid values have a stamp text of their own, parse back as invalid and compare
 * false.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "story/daytime.h"
#include "story/spantext.h"

namespace {

struct DateCase {
    int year, month, day, hour, minute, second;
    double value;
};

class DayTimeConversion : public ::testing::TestWithParam<DateCase> { };

TEST_P(DayTimeConversion, FollowsTheOleDateRules)
{
    const DateCase& c = GetParam();
    const DayTime t = DayTime::FromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_TRUE(t.IsValid());
    // 1e-9 of a day is less than a tenth of a millisecond, so an error of a whole second cannot
    // pass.
    EXPECT_NEAR(t.Value(), c.value, 1e-9);
    int y, mo, d, h, mi, s;
    ASSERT_TRUE(DayTime(c.value).ToFields(y, mo, d, h, mi, s));
    EXPECT_EQ(std::vector<int>({ y, mo, d, h, mi, s }),
        std::vector<int>({ c.year, c.month, c.day, c.hour, c.minute, c.second }));
}

INSTANTIATE_TEST_SUITE_P(Dates, DayTimeConversion,
    ::testing::Values(DateCase { 1899, 12, 30, 0, 0, 0, 0.0 },
        DateCase { 1900, 1, 1, 0, 0, 0, 2.0 }, DateCase { 1899, 12, 30, 6, 0, 0, 0.25 },
        // Negative values: the whole part counts back, the fraction forwards.
        DateCase { 1899, 12, 29, 6, 0, 0, -1.25 }, DateCase { 1899, 12, 28, 18, 0, 0, -2.75 },
        DateCase { 2013, 7, 3, 0, 0, 0, 41458.0 }, DateCase { 100, 1, 1, 0, 0, 0, -657434.0 },
        DateCase { 9999, 12, 31, 0, 0, 0, 2958465.0 },
        // The first and last second of the range, and times of day on the first day.
        DateCase { 100, 1, 1, 0, 0, 1, -657434.0 - 1.0 / 86400 },
        DateCase { 100, 1, 1, 12, 0, 0, -657434.5 },
        DateCase { 100, 1, 1, 23, 59, 59, -657434.0 - 86399.0 / 86400 },
        DateCase { 100, 1, 2, 0, 0, 0, -657433.0 },
        DateCase { 9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400 }));

// Every edge date goes into a stamp, back out of it, and through day arithmetic and spans.
TEST(DayTime, EdgeDatesRoundTripThroughStampsAndSpans)
{
    const char* const stamps[] = { "01000101000000", "01000101000001", "01000101120000",
        "01000101235959", "01000102000000", "18991229120000", "18991230000000", "99991231000000",
        "99991231235959" };
    for (const char* stamp : stamps) {
        StampText text {};
        text.assign(stamp);
        const DayTime t = SpanText::ParseStamp(text);
        ASSERT_TRUE(t.IsValid()) << stamp;
        EXPECT_EQ(t.Stamp(), stamp);
        SpanText span {};
        span.Format(t, t);
        EXPECT_EQ(span.start.str(), stamp);
        EXPECT_EQ(span.End().Stamp(), stamp);
        // One second there and back stays on the same second.
        const double second = 1.0 / 86400;
        // 1/86400 has no exact double, so this relies on Stamp() rounding to the nearest second.
        // For the last stamp the sum lies past the range, and the subtraction must still bring it
        // back.
        EXPECT_EQ(((t + second) - second).Stamp(), stamp);
    }
    const DayTime first = DayTime::FromFields(100, 1, 1);
    const DayTime last = DayTime::FromFields(9999, 12, 31, 23, 59, 59);
    EXPECT_EQ((first + 0.5).Stamp(), "01000101120000");
    // Day numbers before 1899-12-30 carry the time as a fraction away from zero: 2 January 18:00
    // is -657433.75. Adding 1.75 to -657434 directly would give -657432.25, which is 3 January
    // 06:00.
    EXPECT_EQ((first + 1.75).Stamp(), "01000102180000");
    EXPECT_EQ((first - 1.0 / 86400).Stamp(), "-001-1-1-1-1-1");
    EXPECT_EQ((last + 1.0 / 86400).Stamp(), "-001-1-1-1-1-1");
    // Noon is stored as -657434.5, below midnight's -657434.0, so comparing the raw numbers would
    // put noon first.
    EXPECT_LT(first, first + 0.5);
}

TEST(DayTime, RefusesFieldsOutOfRange)
{
    EXPECT_FALSE(DayTime::FromFields(2013, 2, 29).IsValid());
    EXPECT_TRUE(DayTime::FromFields(2012, 2, 29).IsValid());
    EXPECT_FALSE(DayTime::FromFields(2013, 13, 1).IsValid());
    EXPECT_FALSE(DayTime::FromFields(2013, 1, 1, 24).IsValid());
    EXPECT_FALSE(DayTime::FromFields(99, 1, 1).IsValid());
    EXPECT_FALSE(DayTime::FromFields(-1, -1, -1, -1, -1, -1).IsValid());
    int y, mo, d, h, mi, s;
    EXPECT_FALSE(DayTime(3000000.0).ToFields(y, mo, d, h, mi, s));
}

TEST(DayTime, ArithmeticCrossesZeroInLinearDays)
{
    const DayTime noon = DayTime::FromFields(1899, 12, 30, 12);
    const DayTime before = noon - 1.0; // 1899-12-29 12:00 is stored as -1.5
    EXPECT_DOUBLE_EQ(before.Value(), -1.5);
    // In linear days -1.5 is -0.5, so the difference is 0.5 + 0.5 = 1; the raw numbers would give
    // 2.
    EXPECT_DOUBLE_EQ(noon - before, 1.0);
    EXPECT_DOUBLE_EQ((before + 1.0).Value(), 0.5);
    EXPECT_FALSE(noon.AddDays(4000000.0).IsValid());
    // 6570 is 18 times 365; the five leap days in between move the result from 3 to 8 July.
    EXPECT_EQ((DayTime::FromFields(2013, 7, 3) - 6570.0).Stamp(), "19950708000000");
}

TEST(DayTime, ComparisonsWithInvalidValuesAreFalse)
{
    const DayTime valid = DayTime::FromFields(2000, 1, 1);
    const DayTime invalid = DayTime::MakeInvalid();
    EXPECT_FALSE(invalid < valid);
    EXPECT_FALSE(valid < invalid);
    // An invalid value does not even equal itself, so IsValid() is the way to test for it.
    EXPECT_FALSE(invalid <= invalid);
    EXPECT_FALSE(invalid == invalid);
    EXPECT_TRUE(DayTime::MakeNull() == DayTime::MakeNull());
    EXPECT_TRUE(valid <= valid);
    EXPECT_TRUE(valid - 1.0 < valid);
    // 0 is also the difference of two equal dates, so a caller must check validity first.
    EXPECT_DOUBLE_EQ(invalid - valid, 0.0);
}

TEST(DayTime, StampsAreWholeSecondsAndInvalidOnesReadMinusOne)
{
    EXPECT_EQ(DayTime::FromFields(2013, 7, 3).Stamp(), "20130703000000");
    EXPECT_EQ(DayTime(41458.0 + 0.4999 / 86400).Stamp(), "20130703000000");
    // Rounding up at 23:59:59.6 carries into the next day.
    EXPECT_EQ(DayTime(41458.0 + 86399.6 / 86400).Stamp(), "20130704000000");
    // Year -1 padded to four places and five fields of -1 make 14 characters, the length of a
    // normal stamp.
    EXPECT_EQ(DayTime::MakeInvalid().Stamp(), "-001-1-1-1-1-1");
}

TEST(SpanText, FormatsAndParsesBothStamps)
{
    SpanText span;
    // Starting from a struct full of 'x' shows that Format writes the closing NUL itself.
    std::memset(&span, 'x', sizeof span);
    const DayTime start = DayTime::FromFields(2013, 7, 3, 8, 9, 10);
    const DayTime end = DayTime::FromFields(2014, 1, 2);
    span.Format(start, end);
    EXPECT_EQ(span.start.view(), "20130703080910");
    EXPECT_EQ(span.end.view(), "20140102000000");
    EXPECT_EQ(span.start.bytes[14], '\0');
    DayTime a, b;
    span.Parse(a, b);
    EXPECT_TRUE(a == start);
    EXPECT_TRUE(b == end);
}

TEST(SpanText, ZeroFilledAndInvalidStampsParseInvalid)
{
    SpanText span {};
    DayTime a, b;
    span.Parse(a, b);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    // One bad stamp must not spoil the other: the end still parses.
    span.Format(DayTime::MakeInvalid(), DayTime::FromFields(2000, 1, 1));
    EXPECT_EQ(span.start.view(), "-001-1-1-1-1-1");
    span.Parse(a, b);
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(b.IsValid());
}

TEST(SpanText, IntersectIsInclusiveAndFalseForInvalidBounds)
{
    auto d = [](int day) { return DayTime::FromFields(2000, 1, day); };
    EXPECT_TRUE(SpanText::Intersect(d(1), d(5), d(5), d(9))); // touch in one instant
    EXPECT_TRUE(SpanText::Intersect(d(5), d(9), d(1), d(5)));
    EXPECT_TRUE(SpanText::Intersect(d(3), d(4), d(1), d(9))); // a inside b
    EXPECT_TRUE(SpanText::Intersect(d(1), d(9), d(3), d(4))); // b inside a
    EXPECT_FALSE(SpanText::Intersect(d(1), d(4), d(5), d(9)));
    // An invalid span overlaps nothing, not even the wide one from 1 to 9.
    EXPECT_FALSE(SpanText::Intersect(d(1), d(9), DayTime::MakeInvalid(), DayTime::MakeInvalid()));
}

} // namespace
