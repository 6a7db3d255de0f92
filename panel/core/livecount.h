#pragma once

#include <string_view>
#include <vector>

// The chapter count kept up to date line by line while the author types: a change recounts
// only the lines it touched, so a keystroke in a long chapter costs one line's count.
class LiveCount {
public:
    explicit LiveCount(bool countFullWidthSpaces = true)
        : m_countSpaces(countFullWidthSpaces)
    {
    }

    // Counts every line anew (GBK lines without their line breaks).
    void Reset(const std::vector<std::string_view>& lines);
    // Lines first .. first + removed - 1 were replaced by lines. False (nothing changed) for a
    // range outside the lines held.
    bool Replace(int first, int removed, const std::vector<std::string_view>& lines);

    long long Total() const { return m_total; }
    int Lines() const { return static_cast<int>(m_lines.size()); }

    // The chapter count of a GBK text, leaving out full-width spaces when they do not count.
    static long long Count(std::string_view gbk, bool countFullWidthSpaces);
    // The full-width spaces (A1 A1) that start a character.
    static long long FullWidthSpaces(std::string_view gbk);

private:
    bool m_countSpaces;
    std::vector<long long> m_lines;
    long long m_total = 0;
};
