#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CStory;

// Splitting a chapter in two and merging one with the next, with their texts, spans, history
// versions and outlines. Both write the texts in one transaction before the block is saved, and
// put the texts back when the save fails: a split or merge happens whole or not at all.
class ChapterSplit {
public:
    // Splits the chapter's text before byte `at` (a line's start): the chapter keeps the text
    // before it (without the line break that ends it) and its key, name and outline; a new
    // chapter after it, with a new key and the default name, takes the rest and its share of
    // the span (by characters). The whole text is kept as a history version first. 0, or -1
    // with the reason (UTF-8).
    static int Split(CStory& story, int part, int chapter, std::size_t at, std::string& error);
    // The byte where line (from 1) of a stored text starts; npos when the text has no such
    // line or it is the first.
    static std::size_t LineStart(std::string_view text, int line);

    // Merges the chapter with the next of its part: the texts joined by a line break, the span
    // from the first's start to the second's end, the synopses and notes joined; the second
    // chapter goes (its text kept as its removed version in the history). 0, or -1 with the
    // reason.
    static int Merge(CStory& story, int part, int chapter, std::string& error);
};
