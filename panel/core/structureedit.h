#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "story/storydata.h"

enum class StructureResult {
    Ok = 0,
    NoSuchPart, // the part index is out of range
    NoSuchChapter, // the chapter index is out of range
    PartFull, // the part holds 8192 chapters
    TooManyParts, // the story holds 8 parts
    NoFreeKey, // no key of the story's pattern is free (never in practice)
    TextNotKept, // the removed chapter's text could not be kept in the chapter history
};

// Changes of a story's parts and chapters. A chapter's text is found by its key, so a chapter
// keeps its key wherever it moves; a new chapter gets a key of the story's pattern that no
// chapter uses and that holds no text record (keyTaken), so that it never shows the text of a
// removed chapter.
class StructureEdit {
public:
    // True when a chapter text record exists under the key (GBK); null: none exists.
    using KeyTaken = std::function<bool(const std::string& key)>;

    explicit StructureEdit(StoryData& data, KeyTaken keyTaken = nullptr)
        : m_data(data)
        , m_keyTaken(std::move(keyTaken))
    {
    }

    // Inserts a chapter after chapter `after` of part (-1: at the start; at the end when after is
    // the last index or kAtEnd). name empty: "第%d章" numbered as the story numbers chapters. Its
    // span runs from the end of the chapter before to the start of the one after (the part's
    // start and end at the edges). index receives the new chapter's index.
    static constexpr int kAtEnd = 1 << 30;
    StructureResult AddChapter(int part, int after, std::string_view name, int& index);
    // Appends a part named name (empty: "第%d部") without chapters, spanning from the end of the
    // last part to the end of the story.
    StructureResult AddPart(std::string_view name);
    // Removes the chapter; removed receives it (its key names the text record, which stays).
    StructureResult RemoveChapter(int part, int chapter, StoryChapter& removed);
    // Moves the chapter to position `to` of part toPart (kAtEnd: at its end), counted after the
    // chapter has left its place. The chapter keeps its key, name, text flag and span.
    StructureResult MoveChapter(int part, int chapter, int toPart, int to);

    // The key the next new chapter of part would get, or empty when none is free.
    std::string FreeKey(int part) const;

private:
    bool KeyInUse(const std::string& key) const;

    StoryData& m_data;
    KeyTaken m_keyTaken;
};
