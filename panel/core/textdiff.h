#pragma once

#include <string>
#include <string_view>
#include <vector>

// The difference between two texts, character by character: lines are matched first, then the
// characters of each changed run of lines, so that a changed word in a long chapter shows as
// that word and the work stays near the size of the change.
class TextDiff {
public:
    enum class Kind { Same, Added, Removed };
    struct Segment {
        Kind kind;
        std::u32string text;
    };

    // Segments that spell `before` when the Added ones are left out, and `after` when the Removed
    // ones are; adjacent segments of one kind are merged.
    static std::vector<Segment> Compare(std::u32string_view before, std::u32string_view after);
    // The same for UTF-8 texts.
    static std::vector<Segment> CompareUtf8(std::string_view before, std::string_view after);

    // Characters in Added and in Removed segments.
    static void Count(const std::vector<Segment>& segments, long long& added, long long& removed);
};
