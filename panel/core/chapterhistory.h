#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "story/story.h"

// Earlier versions of chapter texts, kept in a Berkeley DB file of their own beside the story,
// "NAME.db.history", opened through the database device like the story file itself (each
// version is one committed transaction). The story file never refers to it: a story opens and
// saves the same with the history file or without it.
//
// A version is numbered per chapter from 1 upwards; numbers are never reused. The newest
// `Limit()` versions of a chapter are kept; the last text of a removed chapter is kept always.
class ChapterHistory {
public:
    struct Version {
        uint64_t number = 0;
        int64_t time = 0; // seconds since 1970-01-01 UTC
        bool removed = false; // the text the chapter had when it was removed
        // Its record is not whole (a broken overflow chain): nothing of it was read, so it has
        // no time, flag or text, and it is never shown, restored or counted.
        bool damaged = false;
        std::string text; // GBK, as stored
    };

    // Get and Restore: the version exists but is damaged.
    static constexpr int kDamaged = -2;

    // storyPath: the story file (UTF-8 path). A read-only history only reads (no journal, nothing
    // written); Keep then fails. Within one process a history file keeps the mode it was first
    // opened with, so a program that writes opens it read-write throughout.
    explicit ChapterHistory(std::string storyPath, bool readOnly = false);

    static std::string PathOf(const std::string& storyPath) { return storyPath + ".history"; }
    const std::string& Path() const { return m_path; }

    // Versions kept per chapter: Settings::historyVersions (at least 1, else 50).
    static int ConfiguredLimit();
    int Limit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit < 1 ? 1 : limit; }

    // Keeps text as the newest version of the chapter with that key (its first 62 bytes), then
    // drops the oldest ones beyond the limit, in one transaction. 0, or -1 when nothing was kept.
    int Keep(std::string_view key, std::string_view text, bool removed = false);
    struct Entry {
        std::string key;
        std::string text;
        bool removed = false;
    };
    struct Kept {
        std::string key;
        uint64_t number = 0;
    };
    // Keeps every entry as Keep does, all in one transaction; kept (when given) receives the
    // versions added. A disk without room for them refuses before anything is written. 0 or -1.
    int KeepAll(const std::vector<Entry>& entries, std::vector<Kept>* kept = nullptr);
    // Takes back versions KeepAll added (for a save that did not happen). 0 or -1.
    int Forget(const std::vector<Kept>& kept);
    // The versions of a chapter, oldest first, damaged ones included (marked, with nothing
    // else). With texts false, each text is left empty. 0 (also when there is no history file
    // yet: no versions), -1 when the file cannot be read.
    int List(std::string_view key, std::vector<Version>& versions, bool texts = true);
    // One version. 0, -1 when it does not exist, kDamaged when it is damaged (never read).
    int Get(std::string_view key, uint64_t number, Version& version);

    // Saves a chapter text as CStory::SaveChapterText does, first keeping the text it replaces
    // when that differs and is not empty. Returns the story's result (0 or -1); historyKept
    // (when given) says whether the replaced text is in the history (true when none was due).
    static int SaveChapterText(
        CStory& story, std::string_view key, std::string_view text, bool* historyKept = nullptr);
    // The same for many chapters as one step: the replaced texts are kept in one transaction,
    // then the new ones stored in one (CStory::SaveChapterTexts); a store that fails or is
    // stopped takes the kept versions back.
    static int SaveChapterTexts(CStory& story, const std::vector<CStory::ChapterText>& texts,
        bool withBlock = false, const std::function<bool()>& stop = nullptr,
        bool* historyKept = nullptr);
    // Stores version number of the chapter as its text again (through SaveChapterText, so the
    // text it replaces becomes a version too) and marks the chapter as having a text; the caller
    // saves the story block. 0, kDamaged for a damaged version (nothing stored), or -1 when the
    // version does not exist or the text cannot be stored.
    static int Restore(CStory& story, std::string_view key, uint64_t number);
    // Closes the history file of the story if this process has it open (it is opened again when
    // next used). 0, or -1 when it could not be closed cleanly.
    static int CloseFile(const std::string& storyPath);
    // Why the story's history file could not be written, as far as the file system tells (UTF-8,
    // for the user), after Keep failed.
    static std::string WriteFailureReason(const std::string& storyPath);
    // Keeps the chapter's stored text as its removed version before the chapter goes. 0 when
    // kept or there was nothing to keep; -1 when it could not be kept.
    static int KeepRemoved(CStory& story, std::string_view key);

private:
    std::string m_path;
    int m_limit;
    bool m_readOnly;
};
