#pragma once

#include <string>
#include <string_view>

#include "story/storydata.h"

// The overview text of one chapter: the events that happen, start, end or are under way in it,
// then a profile of each person and organisation taking part. Reads the block only.
class ChapterOverview {
public:
    // 0 and the GBK text ("\r\n" line ends) when a chapter has that key; -1 and an empty text
    // otherwise.
    static int Build(const StoryData& story, std::string_view key, std::string& text);
};
