#pragma once

#include <string>

// The outcome of one operation of a StorySession. A failure carries its reason: the errno or
// Berkeley DB code with its text, the file or folder it concerns, and what stayed as it was.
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
    // errno or Berkeley DB code; -1 for a file that is no story; 0 when none applies.
    int code = 0;
    // The system's or the library's text for code.
    std::string reason;
    // The file or folder that code concerns (the story file, its folder or its journal).
    std::string where;
    // Export: chapters with text and the files written.
    int expected = 0;
    int written = 0;

    bool ok() const { return status == Status::Ok; }
    bool failed() const { return status == Status::Failed; }

    // The message the user reads about a failure (UTF-8): what failed, why, what was kept.
    std::string message() const;
    // The reason alone, in the user's words ("磁盘空间不足", "文件夹“…”不存在", …).
    std::string reasonText() const;
};
