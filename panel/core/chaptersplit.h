#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panel/core/storynotes.h"
#include "story/storydata.h"

class CStory;

// Splitting a chapter in two and merging one with the next, with their texts, spans, history
// versions and outlines. Both write the texts in one transaction before the block is saved, and
// put the texts back when the save fails: a split or merge happens whole or not at all.
class ChapterSplit {
public:
    // What a split or merge changed, to put it back in one step: the block before it, and the
    // texts and outlines it replaced (an empty text: a record it made).
    struct Undo {
        std::unique_ptr<StoryData> block;
        std::vector<std::pair<std::string, std::string>> texts; // key, text before
        std::vector<StoryNotes::Record> outlines;
        explicit operator bool() const { return block != nullptr; }
    };
    // Puts the story back as it was before the split or merge undo was taken from; the texts
    // it replaced become history versions again. 0, or -1 with the reason (nothing changed).
    static int Revert(CStory& story, Undo& undo, std::string& error);

    // Splits the chapter's text before byte `at` (a line's start): the chapter keeps the text
    // before it (without the line break that ends it) and its key, name and outline; a new
    // chapter after it, with a new key and the default name, takes the rest and its share of
    // the span (by characters). The whole text is kept as a history version first. 0, or -1
    // with the reason (UTF-8).
    static int Split(CStory& story, int part, int chapter, std::size_t at, std::string& error,
        Undo* undo = nullptr);
    // The byte where line (from 1) of a stored text starts; npos when the text has no such
    // line or it is the first.
    static std::size_t LineStart(std::string_view text, int line);

    // Merges the chapter with the next of its part: the texts joined by a line break, the span
    // from the first's start to the second's end, the synopses and notes joined; the second
    // chapter goes (its text kept as its removed version in the history). 0, or -1 with the
    // reason.
    static int Merge(
        CStory& story, int part, int chapter, std::string& error, Undo* undo = nullptr);
};
