/*
 * Converts spans between DayTime pairs and stamp text, and tests two spans for overlap. Reading
 * accepts any characters and leaves range checks to DayTime::FromFields, so a bad field gives an
 * invalid DayTime, not an error.
 */
#include "story/spantext.h"

#include <string_view>

namespace {

// C atoi on one piece of a stamp: leading blanks, a sign, then digits.
int PieceValue(std::string_view stamp, std::size_t offset, std::size_t length)
{
    // substr throws for an offset past the end; with this check a short or empty stamp reads its
    // missing pieces as 0.
    if (offset >= stamp.size())
        return 0;
    const std::string_view piece = stamp.substr(offset, length);
    std::size_t i = 0;
    // The blanks of the C locale.
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) {
        negative = piece[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value * 10 + (piece[i] - '0');
    return negative ? -value : value;
}

} // namespace

void SpanText::Format(const DayTime& from, const DayTime& to)
{
    start.assign(from.Stamp());
    end.assign(to.Stamp());
}

void SpanText::Parse(DayTime& from, DayTime& to) const
{
    from = ParseStamp(start);
    to = ParseStamp(end);
}

DayTime SpanText::ParseStamp(const StampText& stamp)
{
    const std::string_view text = stamp.view();
    // The stamp "-001-1-1-1-1-1" splits into six pieces of -1 and an empty one into six zeros;
    // month and day are out of range in both.
    return DayTime::FromFields(PieceValue(text, 0, 4), PieceValue(text, 4, 2),
        PieceValue(text, 6, 2), PieceValue(text, 8, 2), PieceValue(text, 10, 2),
        PieceValue(text, 12, 2));
}

void SpanText::FormatStamp(StampText& stamp, const DayTime& value)
{
    stamp.assign(value.Stamp());
}

bool SpanText::Intersect(const DayTime& as, const DayTime& ae, const DayTime& bs, const DayTime& be)
{
    if (as <= bs && ae >= bs)
        return true;
    if (as <= be && ae >= be)
        return true;
    // Catches a lying wholly inside b, which the tests above miss: days 5 to 8 against 1 to 10.
    return as >= bs && ae <= be;
}
