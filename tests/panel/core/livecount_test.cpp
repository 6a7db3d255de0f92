/*
 * Checks that a character count maintained line by line stays equal to a fresh count of the whole
 * text. A plain vector of lines mirrors each edit made to the LiveCount, and CharacterCount over
 * the joined lines is the reference.
 */
#include <random>

#include <gtest/gtest.h>

#include "panel/core/charactercount.h"
#include "panel/core/livecount.h"
#include "tests/common/storytestutil.h"

namespace {

// The views borrow from the strings, so the given lines must outlive them.
std::vector<std::string_view> Views(const std::vector<std::string>& lines)
{
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

long long Whole(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return CharacterCount::Count(text);
}

TEST(LiveCountTest, LineEditsKeepTheWholeTextsCount)
{
    const std::vector<std::string> pieces
        = { G("你好，世界！"), "abc", G("第一章——开始"), "", G("　林儿"), G("《书》") };
    std::mt19937 random(7);
    std::vector<std::string> lines;
    LiveCount count;
    count.Reset({});
    for (int step = 0; step < 300; ++step) {
        // The position may equal the number of lines, which appends, and the number removed never
        // reaches past the end.
        const int first = static_cast<int>(random() % (lines.size() + 1));
        const int removed = static_cast<int>(random() % (lines.size() - first + 1));
        std::vector<std::string> added;
        for (int n = static_cast<int>(random() % 3); n > 0; --n)
            added.push_back(pieces[random() % pieces.size()] + pieces[random() % pieces.size()]);
        ASSERT_TRUE(count.Replace(first, removed, Views(added)));
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, added.begin(), added.end());
        ASSERT_EQ(count.Total(), Whole(lines)) << "step " << step;
    }
    // Removing a line at the end position goes out of range and is refused, as is a negative
    // position.
    EXPECT_FALSE(count.Replace(count.Lines(), 1, {}));
    EXPECT_FALSE(count.Replace(-1, 0, {}));
}

TEST(LiveCountTest, FullWidthSpacesCountUnlessTurnedOff)
{
    const std::string text = G("　　林儿说：　好") + "\xA1"; // a lone lead byte at the end counts
    // Three full-width spaces, "林儿说", "好" and the lone byte make 3 + 3 + 1 + 1 = 8; the colon does
    // not count. Without the spaces it is 5.
    EXPECT_EQ(LiveCount::Count(text, true), 8);
    EXPECT_EQ(LiveCount::Count(text, false), 5);
    // The trail byte of 丄 (81 41) followed by A1 A1 is no full-width space.
    EXPECT_EQ(LiveCount::FullWidthSpaces("\x81\xA1\xA1\x41"), 0);
    LiveCount live(false);
    live.Reset({ text });
    EXPECT_EQ(live.Total(), 5);
}

} // namespace
