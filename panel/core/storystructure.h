#pragma once

#include "panel/core/structureedit.h"

class CStory;

// Structure edits of an open story that reach its file: new keys skip keys that hold a text
// record, and a removed chapter's text is kept.
class StoryStructure {
public:
    // True when the story file holds a text record under the key.
    static StructureEdit::KeyTaken TextRecordExists(CStory& story);
    // Removes the chapter from the block (the caller saves the story). Its text record stays in
    // the file under its key, which no new chapter reuses, so nothing typed is lost.
    static StructureResult RemoveChapter(CStory& story, int part, int chapter);
    // The message for a refused edit (UTF-8).
    static const char* Message(StructureResult result);
};
