#pragma once

#include "story/daytime.h"
#include "story/storydata.h"

enum class SaveTimesResult {
    Ok = 0,
    NothingSelected, // "没有选中部或者章节"
    EndBeforeStart, // "结束时间小于开始时间"
};

// Re-timing of a part or a chapter from the time page.
class TimeAllocation {
public:
    // part: the selected part (-1 none); chapter: the selected chapter within it (-1: the part
    // itself). start is the page's start (the selected item's span start), end the picked end.
    // Sets the item's span, moves the next item's start to the day after end, and spreads the
    // chapters again (every part's chapters when a part was re-timed, the following chapters of
    // the part when a chapter was). The caller saves the story.
    static SaveTimesResult SaveTimes(
        StoryData& story, int part, int chapter, const DayTime& start, const DayTime& end);
};
