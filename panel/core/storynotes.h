#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "story/storydata.h"

// What the writer keeps beside the story's fixed block: a card of any length for each place,
// person, organisation and event, and a synopsis, a note and a status for each chapter. They
// live in one Berkeley DB file beside the story, "NAME.db.notes", opened through the database
// device like the story and its history (each change one committed transaction). The story file
// never refers to it: a story opens and saves the same with the notes file or without it.
//
// Texts are stored bytes (GBK, GB18030 for what GBK lacks). Cards are found by their record's
// kind and exact name, outlines by the chapter's key, which renaming never changes.
class StoryNotes {
public:
    enum class Kind : char { Place = 'p', Person = 'r', Group = 'g', Event = 'e' };
    // The four stages of a chapter; a chapter without an outline is a draft.
    enum Status : int32_t { Draft = 0, Revising = 1, Final = 2, Published = 3 };
    static constexpr int kStatusCount = 4;

    struct Outline {
        Status status = Draft;
        std::string synopsis;
        std::string note;
        bool empty() const { return status == Draft && synopsis.empty() && note.empty(); }
    };

    // A record of the file: its key and value, for copies of the whole file (dump, load).
    struct Record {
        std::string key;
        std::string value; // empty: the record goes
    };

    // storyPath: the story file (UTF-8 path). A read-only notes file only reads.
    explicit StoryNotes(std::string storyPath, bool readOnly = false);

    static std::string PathOf(const std::string& storyPath) { return storyPath + ".notes"; }
    const std::string& Path() const { return m_path; }

    // The card of the record (empty when none). 0, or -1 when the file cannot be read.
    int Card(Kind kind, std::string_view name, std::string& text);
    // Stores the card (an empty text removes it). 0, or -1 when nothing was written.
    int SetCard(Kind kind, std::string_view name, std::string_view text);
    int GetOutline(std::string_view chapterKey, Outline& outline);
    int SetOutline(std::string_view chapterKey, const Outline& outline);

    // Every record, in key order (none without a file). 0, or -1 when the file cannot be read.
    int All(std::vector<Record>& records);
    // The changes in one transaction: all are written or none. 0, or -1.
    int Apply(const std::vector<Record>& changes);
    // Removes the cards of records the block no longer holds (after a removal), so that a new
    // record of the same name starts without one. 0, or -1.
    int PruneCards(const StoryData& data);

    static std::string CardKey(Kind kind, std::string_view name);
    static std::string OutlineKey(std::string_view chapterKey);
    static std::string OutlineValue(const Outline& outline);
    static bool ParseOutline(std::string_view value, Outline& outline);

    // "草稿", "修改", "定稿", "已发布" (UTF-8); Parse takes the word back, false for another.
    static const char* StatusWord(Status status);
    static bool ParseStatus(std::string_view utf8, Status& status);

    // Closes the notes file of the story if this process has it open. 0, or -1.
    static int CloseFile(const std::string& storyPath);

private:
    int Get(const std::string& key, std::string& value);

    std::string m_path;
    bool m_readOnly;
};
