#pragma once

#include <string>
#include <vector>

#include "story/story.h"

// The outcome of one operation of a StorySession. A failure carries its reason as the story file
// gave it (the fault and its text), the file, and what stayed as it was.
struct SessionResult {
    enum class Status {
        Ok,
        // The user cancelled the file dialog.
        Cancelled,
        // The story has no file and nothing to ask one for (no title): nothing was written.
        NoFile,
        // The file to open does not exist or cannot be read.
        Missing,
        // The file opens but holds no story (or Berkeley DB cannot open it).
        NotAStory,
        // Reading or writing failed.
        Failed,
        // Handed to the worker thread; its outcome comes later.
        Saving,
    };
    // What the operation wrote or read.
    enum class Subject { Story, ChapterText, Export };
    // What is still there after a failure.
    enum class Kept {
        Nothing,
        // The story is still in memory; the next save tries again.
        StoryInMemory,
        // The chapter text is kept in memory until a save can write it.
        TextInMemory,
        // The story open before stays open.
        CurrentStory,
    };

    Status status = Status::Ok;
    Subject subject = Subject::Story;
    Kept kept = Kept::Nothing;
    // UTF-8 path of the story file.
    std::string file;
    // Why it failed, as CStory said: the kind of fault and the text for the user (UTF-8).
    StoryError::Fault fault = StoryError::None;
    std::string reason;
    // A save from the worker: the file alone holds it now (its checkpoint ended), not only the
    // journal beside it.
    bool whole = false;
    // A chapter text save: false when the text it replaced could not be kept in the chapter
    // history (the save itself may still have succeeded).
    bool historyKept = true;
    std::string historyReason;
    // Export: chapters with text and the files written, and the chapters not written as
    // "第<part>部<chapter name>" (UTF-8).
    int expected = 0;
    int written = 0;
    std::vector<std::string> notWritten;
    // Those of them whose stored text cannot be read (a damaged record).
    std::vector<std::string> unreadable;

    bool ok() const { return status == Status::Ok; }
    bool failed() const { return status == Status::Failed; }

    // The message the user reads about a failure (UTF-8): what failed, why, what was kept.
    std::string message() const;
    // The warning about a history not kept (UTF-8), empty when it was kept.
    std::string historyMessage() const;
};
