#include "panel/core/compositeselection.h"

void CompositeSelection::RebuildSelection(const StoryData&)
{
    eventCount = roleCount = groupCount = 0;
}

void CompositeSelection::SetPeriodClamped(const StoryData&, DayTime from, DayTime to)
{
    periodSpan.Format(from, to);
}
