#include "story/chapteroverview.h"

int ChapterOverview::Build(const StoryData&, std::string_view, std::string& text)
{
    text.clear();
    return -1;
}
