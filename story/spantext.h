#pragma once

#include "story/daytime.h"
#include "story/text64.h"

// A time span of the story block: the start stamp, then the end stamp (128 bytes).
struct SpanText {
    StampText start;
    StampText end;

    // Clears both halves and writes the two stamps (invalid values give "-001-1-1-1-1-1").
    void Format(const DayTime& from, const DayTime& to);
    // Reads both halves: year from the first 4 characters, then five 2-character pieces, each with
    // C atoi rules; a field out of range (a zero-filled half, an invalid stamp) gives invalid.
    void Parse(DayTime& from, DayTime& to) const;
    DayTime Start() const { return ParseStamp(start); }
    DayTime End() const { return ParseStamp(end); }

    static DayTime ParseStamp(const StampText& stamp);
    // Writes a single stamp (a birthday): the start half of Format(value, value).
    static void FormatStamp(StampText& stamp, const DayTime& value);
    // True when b starts inside a, ends inside a, or a lies inside b; bounds are inclusive and
    // any comparison with an invalid bound is false.
    static bool Intersect(
        const DayTime& as, const DayTime& ae, const DayTime& bs, const DayTime& be);
};

static_assert(sizeof(SpanText) == 128);
