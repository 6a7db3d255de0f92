#include "story/timeallocation.h"

namespace {

constexpr double kOneDay = 1.0;

// Writes [start, start + i × per, ... + per − one day] with the end clamped to the start.
void SpreadOne(SpanText& span, const DayTime& from, double offset, double per)
{
    const DayTime start = from + offset;
    DayTime end = start + per - kOneDay;
    if (end < start)
        end = start;
    span.Format(start, end);
}

// The item after the re-timed one starts the day after its end; when its end then lies before
// its new start (compared as stamp texts), it lasts one day.
void MoveNextStart(SpanText& next, const DayTime& end)
{
    SpanText::FormatStamp(next.start, end + kOneDay);
    if (next.end.view() < next.start.view()) {
        const DayTime start = SpanText::ParseStamp(next.start);
        next.Format(start, start + kOneDay);
    }
}

void SpreadChapters(StoryPart& part)
{
    const int n = part.chapterCount;
    if (n < 1)
        return;
    DayTime ps, pe;
    part.span.Parse(ps, pe);
    const double per = (pe - ps) / n;
    for (int j = 0; j < n; ++j)
        SpreadOne(part.chapters[j].span, ps, j * per, per);
}

} // namespace

SaveTimesResult TimeAllocation::SaveTimes(
    StoryData& story, int part, int chapter, const DayTime& start, const DayTime& end)
{
    if (part < 0 || part >= story.partCount)
        return SaveTimesResult::NothingSelected;
    StoryPart& selected = story.parts[part];
    if (chapter >= selected.chapterCount)
        return SaveTimesResult::NothingSelected;
    if (end < start)
        return SaveTimesResult::EndBeforeStart;

    if (chapter < 0) {
        selected.span.Format(start, end);
        if (part < story.partCount - 1)
            MoveNextStart(story.parts[part + 1].span, end);
        for (int k = 0; k < story.partCount; ++k)
            SpreadChapters(story.parts[k]);
        return SaveTimesResult::Ok;
    }

    const int n = selected.chapterCount;
    selected.chapters[chapter].span.Format(start, end);
    if (chapter >= n - 1)
        return SaveTimesResult::Ok;
    MoveNextStart(selected.chapters[chapter + 1].span, end);
    const DayTime rs = SpanText::ParseStamp(selected.chapters[chapter + 1].span.start);
    const DayTime pe = SpanText::ParseStamp(selected.span.end);
    const int m = n - chapter - 1;
    const double per = (pe - rs) / m;
    for (int i = chapter + 1; i < n; ++i)
        SpreadOne(selected.chapters[i].span, rs, (i - chapter - 1) * per, per);
    return SaveTimesResult::Ok;
}
