#include "story/timeallocation.h"

SaveTimesResult TimeAllocation::SaveTimes(StoryData&, int, int, const DayTime&, const DayTime&)
{
    return SaveTimesResult::NothingSelected;
}
