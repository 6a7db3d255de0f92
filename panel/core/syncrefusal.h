#pragma once

#include <string>

// Why a sync stopped before it changed anything more: thrown by the sync's parts, turned into
// the report's reason by StorySync::Run.
struct SyncRefusal {
    std::string reason;
};
