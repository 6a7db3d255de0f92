/*
 * Checks that the text comparison finds small, exact differences. Short pairs are written out by
 * Show and compared with literal segment lists. Long random texts have no literal answer, so Side
 * rebuilds each input from the segments and Count bounds the size of the change.
 */
#include <random>

#include <gtest/gtest.h>

#include "panel/core/textdiff.h"
#include "panel/core/unicodetext.h"

namespace {

using Kind = TextDiff::Kind;

// The segments as "=same", "-removed", "+added", joined by "|".
std::string Show(const std::vector<TextDiff::Segment>& segments)
{
    std::string out;
    for (const TextDiff::Segment& segment : segments) {
        if (!out.empty())
            out += "|";
        out += segment.kind == Kind::Same ? "=" : segment.kind == Kind::Added ? "+" : "-";
        out += UnicodeText::Encode(segment.text);
    }
    return out;
}

// Leaving out Added spells the old text, leaving out Removed the new one; Same segments belong to
// both.
std::string Side(const std::vector<TextDiff::Segment>& segments, Kind leftOut)
{
    std::u32string text;
    for (const TextDiff::Segment& segment : segments)
        if (segment.kind != leftOut)
            text += segment.text;
    return UnicodeText::Encode(text);
}

TEST(TextDiff, MarksChangedCharactersNotWholeLines)
{
    struct Case {
        const char* before;
        const char* after;
        const char* expected;
    } cases[] = {
        { "他走了。", "他跑了。", "=他|-走|+跑|=了。" },
        { "", "新的", "+新的" },
        { "旧的", "", "-旧的" },
        { "一样", "一样", "=一样" },
        { "第一行\n第二行\n第三行\n", "第一行\n第二段\n第三行\n",
            "=第一行\n第二|-行|+段|=\n第三行\n" },
        { "甲\n乙\n", "甲\n新\n乙\n", "=甲\n|+新\n|=乙\n" },
        { "春眠不觉晓", "春眠觉晓处处", "=春眠|-不|=觉晓|+处处" },
    };
    for (const Case& c : cases) {
        const auto segments = TextDiff::CompareUtf8(c.before, c.after);
        EXPECT_EQ(Show(segments), c.expected) << c.before << " -> " << c.after;
    }
}

TEST(TextDiff, SegmentsSpellBothTextsAndStayMinimalOnLongTexts)
{
    // A fixed seed gives the same texts on each run.
    std::mt19937 random(7);
    // Thirteen characters over 20000 places repeat constantly, so a chance match is easy to find
    // and a poor alignment would show as extra changes.
    const std::u32string alphabet = U"天地玄黄宇宙洪荒日月盈昃\n";
    std::u32string before;
    for (int i = 0; i < 20000; ++i)
        before.push_back(alphabet[random() % alphabet.size()]);
    std::u32string after = before;
    // Even rounds insert and odd rounds erase, 30 of each.
    for (int edit = 0; edit < 60; ++edit) {
        const std::size_t at = random() % after.size();
        if (edit % 2)
            after.erase(at, 1);
        else
            after.insert(at, 1, U'新');
    }
    const auto segments = TextDiff::Compare(before, after);
    EXPECT_EQ(Side(segments, Kind::Added), UnicodeText::Encode(before));
    EXPECT_EQ(Side(segments, Kind::Removed), UnicodeText::Encode(after));
    long long added = 0;
    long long removed = 0;
    TextDiff::Count(segments, added, removed);
    // The edits themselves form a script of at most 60 changes; 40 more are allowed as slack.
    EXPECT_LE(added + removed, 60 + 40) << "a few scattered edits stay a few";

    // Wholly different texts still come out right (as a replacement).
    const std::u32string other(30000, U'异');
    // 异 is not in the alphabet, so the two texts share no character.
    const auto replaced = TextDiff::Compare(before, other);
    EXPECT_EQ(Side(replaced, Kind::Added), UnicodeText::Encode(before));
    EXPECT_EQ(Side(replaced, Kind::Removed), UnicodeText::Encode(other));
}

} // namespace
