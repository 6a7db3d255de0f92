/*
 * Handles the structure edits where the story file matters as well as the block in memory.
 * TextRecordExists supplies the test that tells whether a key is taken, and RemoveChapter keeps
 * the text before it edits the block. A refusal comes back as a StructureResult, which Message
 * turns into text.
 */
#include "panel/core/storystructure.h"

#include <string>

#include "panel/core/chapterhistory.h"
#include "panel/core/storynotes.h"
#include "story/story.h"

// The returned function holds a reference to the story, so it must not outlive it.
StructureEdit::KeyTaken StoryStructure::TextRecordExists(CStory& story)
{
    // A key with an outline is taken too: a new chapter never shows a removed one's outline.
    return [&story](const std::string& key) {
        std::string text;
        StoryNotes::Outline outline;
        return story.LoadChapterText(key, text) == 0
            || (!story.Path().empty()
                && StoryNotes(story.Path(), true).GetOutline(key, outline) == 0
                && !outline.empty());
    };
}

StructureResult StoryStructure::RemoveChapter(CStory& story, int part, int chapter)
{
    const StoryData& data = story.Data();
    if (part < 0 || part >= data.partCount)
        return StructureResult::NoSuchPart;
    if (chapter < 0 || chapter >= data.parts[part].chapterCount)
        return StructureResult::NoSuchChapter;
    const std::string key = data.parts[part].chapters[chapter].key.str();
    // Kept before the block is touched, so a failure returns with the chapter still in place. A
    // story without a path skips this step.
    if (!story.Path().empty() && ChapterHistory::KeepRemoved(story, key) != 0)
        return StructureResult::TextNotKept;
    StructureEdit edit(story.Data());
    StoryChapter removed;
    return edit.RemoveChapter(part, chapter, removed);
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
    case StructureResult::TextNotKept:
        return "无法把章节的文字保存到历史版本，章节没有删除";
    }
    return "";
}
