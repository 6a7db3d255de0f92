/*
 * Keeps one count per line and their sum, which stays equal to the total of m_lines through both
 * Reset and Replace. Both use the same space setting, so old and new counts can be mixed.
 */
#include "panel/core/livecount.h"

#include "panel/core/charactercount.h"

long long LiveCount::FullWidthSpaces(std::string_view gbk)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    long long spaces = 0;
    std::size_t i = 0;
    while (i < gbk.size()) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        // Stepping by whole pairs keeps B0 A1 A1 A2 from counting as a space, since its A1 A1
        // straddles two characters. A four-byte GB18030 character simply takes two steps.
        if (bytes[i] == 0xA1 && i + 1 < gbk.size() && bytes[i + 1] == 0xA1)
            ++spaces;
        i += 2;
    }
    return spaces;
}

long long LiveCount::Count(std::string_view gbk, bool countFullWidthSpaces)
{
    const long long count = CharacterCount::Count(gbk);
    return countFullWidthSpaces ? count : count - FullWidthSpaces(gbk);
}

void LiveCount::Reset(const std::vector<std::string_view>& lines)
{
    m_lines.clear();
    m_total = 0;
    m_lines.reserve(lines.size());
    for (std::string_view line : lines) {
        m_lines.push_back(Count(line, m_countSpaces));
        m_total += m_lines.back();
    }
}

bool LiveCount::Replace(int first, int removed, const std::vector<std::string_view>& lines)
{
    // first may equal Lines() with removed 0, which appends.
    if (first < 0 || removed < 0 || first + removed > Lines())
        return false;
    for (int i = first; i < first + removed; ++i)
        m_total -= m_lines[static_cast<std::size_t>(i)];
    std::vector<long long> counts;
    counts.reserve(lines.size());
    for (std::string_view line : lines) {
        counts.push_back(Count(line, m_countSpaces));
        m_total += counts.back();
    }
    const auto at = m_lines.begin() + first;
    m_lines.erase(at, at + removed);
    // begin() is taken again because erase invalidated the iterator at.
    m_lines.insert(m_lines.begin() + first, counts.begin(), counts.end());
    return true;
}
