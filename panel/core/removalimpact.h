#pragma once

#include <string>

#include "story/storydata.h"

// What the removal of a place, person, organisation or event takes with it, said in the words
// of the confirmation the editor pages show before they remove it (UTF-8).
class RemovalImpact {
public:
    // index: the record in its array. Empty when the index is out of range.
    static std::string Space(const StoryData& data, int index);
    static std::string Role(const StoryData& data, int index);
    static std::string Group(const StoryData& data, int index);
    // name: the event's stored name (GBK).
    static std::string Event(const StoryData& data, const std::string& name);
};
