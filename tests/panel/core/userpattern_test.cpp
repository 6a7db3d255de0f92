/*
 * Checks user-written regular expressions run over GBK and UTF-8 text. Matches must come back as
 * byte offsets into the text as given and cover whole characters. A pattern that cannot be used
 * yields ok() false, a Chinese explanation and no matches, and StoryFind passes the explanation
 * on. The last test bounds the running time on patterns and texts chosen to be costly.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "panel/core/storyfind.h"
#include "panel/core/userpattern.h"
#include "tests/common/storytestutil.h"
#include "tests/common/timelimits.h"

namespace {

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Turns matches into plain pairs, which compare and print without help from the Match type.
std::vector<std::pair<std::size_t, std::size_t>> Spans(
    const std::vector<UserPattern::Match>& matches)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const UserPattern::Match& match : matches)
        spans.emplace_back(match.offset, match.length);
    return spans;
}

TEST(UserPatternTest, MatchesGbkByCharactersOnly)
{
    using Spans_ = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        const char* name;
        std::string text; // GBK
        std::string pattern; // UTF-8
        Spans_ spans;
    };
    // Offsets and lengths are GBK bytes. In 林儿a林儿 the first 儿 starts at 2 and takes the a with it,
    // giving length 3; the second starts at 2 + 3 + 2 = 7 and has length 2.
    const Case cases[] = {
        // 中文 is D6D0 CEC4 in GBK and 形 is D0CE.
        { "no character across two", G("中文"), "形", {} },
        { "any character is a whole one", G("丂@"), ".", { { 0, 2 }, { 2, 1 } } },
        // 丂 is 81 40: its trail byte is "@" but no match of "@" starts there.
        { "an ASCII trail byte", G("丂@丂@"), "@", { { 2, 1 }, { 5, 1 } } },
        { "after a hit that ends on a two-byte character", G("林儿a林儿"), "儿a?",
            { { 2, 3 }, { 7, 2 } } },
        { "empty matches are left out", G("甲乙"), "x*", {} },
        { "anchors mean the text's ends", G("甲甲"), "^甲", { { 0, 2 } } },
        { "a text that is not GBK has no hits", std::string("\x81", 1), ".", {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const UserPattern pattern(test.pattern);
        ASSERT_TRUE(pattern.ok()) << pattern.error();
        EXPECT_EQ(Spans(pattern.FindInGbk(test.text)), test.spans);
    }
    // Passing false makes the search ignore case.
    EXPECT_EQ(Spans(UserPattern("abc", false).FindInGbk("xABC")), (Spans_ { { 1, 3 } }));
}

TEST(UserPatternTest, RefusesWithAChineseReason)
{
    struct Case {
        const char* pattern;
        const char* says;
    };
    // Each text is only a part of the message, which also carries the RE2 explanation checked
    // below.
    const Case cases[] = {
        { "(林)\\1", "正则表达式不支持反向引用“\\1”" },
        { "(a)(b)\\2", "反向引用“\\2”" },
        { "a(", "正则表达式有误：缺少右括号" },
        { "(?=a)", "正则表达式有误：" },
        { "a{2000}", "重复次数无效" },
        // A thousand letters of any script compile to far more than the memory allowed.
        { "\\pL{1000}", "正则表达式太大" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.pattern);
        const UserPattern pattern(test.pattern);
        EXPECT_FALSE(pattern.ok());
        EXPECT_NE(pattern.error().find(test.says), std::string::npos) << pattern.error();
        EXPECT_NE(pattern.error().find("RE2 的说明："), std::string::npos) << pattern.error();
        EXPECT_TRUE(pattern.FindInUtf8("aaa").empty());
    }
    // The search returns nothing both for no hits and for a refused pattern; the error text tells
    // the two apart.
    std::string error;
    EXPECT_TRUE(StoryFind::FindInText(G("林林"), "(.)\\1", { true, false, true }, &error).empty());
    EXPECT_NE(error.find("反向引用"), std::string::npos) << error;
}

// Patterns that crash or hang a backtracking matcher answer at once: one pass over the text,
// no stack per character.
TEST(UserPatternTest, HostilePatternsAnswerAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string chapter = G(Repeat("字", 50000));
    // The greedy run is one match over all 50000 characters, 100000 bytes in GBK.
    const std::vector<UserPattern::Match> all = UserPattern("字+").FindInGbk(chapter);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].length, chapter.size());

    // The closing 。 makes the match fail at the end, where a backtracking matcher would try every
    // way of splitting the 40 characters between the two loops. Without it the same pattern
    // matches.
    EXPECT_TRUE(UserPattern("(字+)+$").FindInGbk(G(Repeat("字", 40) + "。")).empty());
    EXPECT_EQ(UserPattern("(字+)+$").FindInGbk(G(Repeat("字", 40))).size(), 1u);
    EXPECT_TRUE(UserPattern("(a*)*b").FullMatch(std::string(100000, 'a') + "b"));
    EXPECT_TRUE(UserPattern("##.*").FullMatch("## " + Repeat("标题", 5000)));

    // One limit covers all the searches above together, including the text conversions.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), kPromptSeconds);
}

} // namespace
