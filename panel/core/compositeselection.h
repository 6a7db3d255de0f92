#pragma once

#include <cstdint>
#include <type_traits>

#include "story/daytime.h"
#include "story/spantext.h"
#include "story/storydata.h"

// The selected events of one person or organisation: indices into the story's events.
struct EventList {
    int32_t count;
    int32_t index[kMaxEvents];
};

// What the composite view draws for a period: the custom events that overlap it, and the people
// and organisations taking part in them, each with the events they take part in. About 8.4 MB:
// allocate it on the heap (std::make_unique value-initialises it to zero).
struct CompositeSelection {
    SpanText periodSpan;
    int32_t eventCount;
    int32_t eventIndex[kMaxEvents]; // in model order
    int32_t roleCount;
    int32_t roleIndex[kMaxRoles]; // in order of first appearance
    EventList roleEvents[kMaxRoles];
    int32_t groupCount;
    int32_t groupIndex[kMaxGroups];
    EventList groupEvents[kMaxEvents]; // only the first groupCount rows are used

    // Recomputes every field except periodSpan from the story. Only the first count entries of
    // each list (and row) are meaningful afterwards.
    void RebuildSelection(const StoryData& story);

    // The period command: clamps [from, to] to the story's span (a start before the story's
    // start becomes it, an end after the story's end becomes it; nothing else is checked) and
    // stores it as periodSpan. The caller then rebuilds.
    void SetPeriodClamped(const StoryData& story, DayTime from, DayTime to);
};

static_assert(std::is_trivially_copyable_v<CompositeSelection>);
