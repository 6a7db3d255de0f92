#pragma once

#include "panel/core/structureedit.h"

class CStory;

// Structure edits of an open story that reach its file: new keys skip keys that hold a text
// record, and a removed chapter's text is kept.
class StoryStructure {
public:
    // True when the story file holds a text record under the key.
    static StructureEdit::KeyTaken TextRecordExists(CStory& story);
    // Removes the chapter from the block (the caller saves the story), after keeping its text
    // as the chapter's removed version in the chapter history (TextNotKept, nothing removed,
    // when that fails). The text record also stays in the file under its key, which no new
    // chapter reuses.
    static StructureResult RemoveChapter(CStory& story, int part, int chapter);
    // The message for a refused edit (UTF-8).
    static const char* Message(StructureResult result);
};
