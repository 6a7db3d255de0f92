/*
 * Checks the formatter that indents paragraphs, evens out blank lines and turns ASCII punctuation
 * in Chinese text into full-width forms. A table covers UTF-8 input, and a second test covers GBK,
 * including input that is refused.
 */
#include <gtest/gtest.h>

#include "panel/core/textformatter.h"
#include "tests/common/storytestutil.h"

namespace {

TEST(TextFormatter, FormatsParagraphsSpacesAndPunctuation)
{
    // The blankLines value is the exact number between paragraphs, not a maximum: with 1, a pair
    // of adjacent lines gains a blank one and three line breaks shrink to two. Punctuation depends
    // on its surroundings: in 价格3.5元,共2个 the dot between digits stays and the comma after 元
    // changes.
    struct Case {
        const char* name;
        const char* input;
        int blankLines;
        const char* expected;
    } cases[] = {
        { "indent", "他来了。\n  她也来了。", 0, "　　他来了。\n　　她也来了。" },
        { "full-width indent kept single", "　　他来了。\n　她也来了。", 0,
            "　　他来了。\n　　她也来了。" },
        { "blank lines to none", "甲。\n\n\n乙。\n", 0, "　　甲。\n　　乙。" },
        { "blank lines to one", "甲。\n乙。\n\n\n丙。", 1, "　　甲。\n\n　　乙。\n\n　　丙。" },
        { "trailing spaces", "甲。  \t\n乙。　", 0, "　　甲。\n　　乙。" },
        { "crlf kept", "甲。\r\n\r\n乙。\r\n", 0, "　　甲。\r\n　　乙。" },
        { "punctuation between han", "他说,好的.走吧!真的?是:对;", 0,
            "　　他说，好的。走吧！真的？是：对；" },
        { "quotes paired", "他说:\"你好\",她说\"再见\"", 0, "　　他说：“你好”，她说“再见”" },
        { "odd quote left alone", "他说\"你好", 0, "　　他说\"你好" },
        { "latin untouched", "Version 1.5, see: a;b \"x\"", 0, "　　Version 1.5, see: a;b \"x\"" },
        { "numbers in chinese", "价格3.5元,共2个", 0, "　　价格3.5元，共2个" },
        { "ellipsis untouched", "他想...", 0, "　　他想..." },
        { "blank text", " \n\n　\n", 0, "" },
    };
    for (const Case& c : cases) {
        TextFormatter::Options options;
        options.blankLines = c.blankLines;
        EXPECT_EQ(TextFormatter::FormatUtf8(c.input, options), c.expected) << c.name;
        // Formatting is stable: a second pass changes nothing.
        EXPECT_EQ(TextFormatter::FormatUtf8(c.expected, options), c.expected) << c.name;
    }
}

TEST(TextFormatter, GbkInAndOut)
{
    std::string formatted;
    // The final line break is dropped, as in the UTF-8 cases.
    ASSERT_TRUE(TextFormatter::FormatGbk(G("他说,好\r\n"), {}, formatted));
    EXPECT_EQ(formatted, G("　　他说，好"));
    // 0x81 opens a two-byte character whose second byte is absent, so the call reports failure.
    EXPECT_FALSE(TextFormatter::FormatGbk("\x81", {}, formatted)) << "half a character";
}

} // namespace
