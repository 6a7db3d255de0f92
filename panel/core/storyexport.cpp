#include "panel/core/storyexport.h"

#include "story/story.h"

int StoryExport::ExportChapters(CStory&, std::string, const Progress&) { return 0; }
std::string StoryExport::ChapterFilePath(std::string_view, int, std::string_view) { return {}; }
std::string StoryExport::NormaliseFolder(std::string folder) { return folder; }
