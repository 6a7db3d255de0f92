#include "panel/core/storystructure.h"

#include <string>

#include "story/story.h"

StructureEdit::KeyTaken StoryStructure::TextRecordExists(CStory& story)
{
    return [&story](const std::string& key) {
        std::string text;
        return story.LoadChapterText(key, text) == 0;
    };
}

StructureResult StoryStructure::RemoveChapter(CStory& story, int part, int chapter)
{
    StructureEdit edit(story.Data());
    StoryChapter removed;
    const StructureResult result = edit.RemoveChapter(part, chapter, removed);
    // The chapter history takes the removed chapter's text here once it exists; until then the
    // record simply stays in the file.
    return result;
}

const char* StoryStructure::Message(StructureResult result)
{
    switch (result) {
    case StructureResult::Ok:
        return "";
    case StructureResult::NoSuchPart:
        return "没有这个部";
    case StructureResult::NoSuchChapter:
        return "没有这个章节";
    case StructureResult::PartFull:
        return "一部最多8192章";
    case StructureResult::TooManyParts:
        return "作品最多8部";
    case StructureResult::NoFreeKey:
        return "没有可用的章节键";
    }
    return "";
}
