#include <gtest/gtest.h>

#include "story/gbkcodec.h"

namespace {

TEST(GbkCodec, ConvertsBothWays)
{
    std::string gbk;
    ASSERT_TRUE(GbkCodec::fromUtf8("第1部 主角", gbk));
    EXPECT_EQ(gbk,
        "\xB5\xDA"
        "1"
        "\xB2\xBF"
        " "
        "\xD6\xF7\xBD\xC7");
    EXPECT_EQ(GbkCodec::toUtf8(gbk), "第1部 主角");
    EXPECT_TRUE(GbkCodec::isCleanGbk(gbk));
}

TEST(GbkCodec, RefusesCharactersGbkCannotHold)
{
    std::string gbk = "left over";
    EXPECT_FALSE(GbkCodec::fromUtf8("主角\xF0\x9F\x98\x80", gbk)); // an emoji
    EXPECT_TRUE(gbk.empty());
    EXPECT_FALSE(GbkCodec::fromUtf8("\xFF\xFE", gbk)); // not UTF-8
}

TEST(GbkCodec, ReplacesBytesThatAreNotGbk)
{
    EXPECT_EQ(GbkCodec::toUtf8("a\xFF"
                               "b"),
        "a\xEF\xBF\xBD"
        "b");
    EXPECT_FALSE(GbkCodec::isCleanGbk("\xD6"));
    EXPECT_EQ(GbkCodec::toUtf8(""), "");
}

// The user-defined areas of code page 936 and their private use characters, at the corners of
// each area.
TEST(GbkCodec, MapsUserDefinedAreasToPrivateUse)
{
    struct Case {
        const char* gbk;
        char32_t unicode;
    };
    const Case cases[] = { { "\xAA\xA1", 0xE000 }, { "\xAA\xFE", 0xE05D }, { "\xAF\xFE", 0xE233 },
        { "\xF8\xA1", 0xE234 }, { "\xFE\xFE", 0xE4C5 }, { "\xA1\x40", 0xE4C6 },
        { "\xA1\x7E", 0xE504 }, { "\xA1\x80", 0xE505 }, { "\xA1\xA0", 0xE525 },
        { "\xA7\xA0", 0xE765 } };
    for (const Case& c : cases) {
        std::string utf8;
        // UTF-8 of a three-byte character.
        utf8 += static_cast<char>(0xE0 | (c.unicode >> 12));
        utf8 += static_cast<char>(0x80 | ((c.unicode >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c.unicode & 0x3F));
        EXPECT_EQ(GbkCodec::toUtf8(std::string("a") + c.gbk + "b"), "a" + utf8 + "b") << c.gbk;
        std::string back;
        ASSERT_TRUE(GbkCodec::fromUtf8("\xE4\xB8\xAD" + utf8, back)) << c.gbk; // 中 first
        EXPECT_EQ(back, std::string("\xD6\xD0") + c.gbk);
        EXPECT_TRUE(GbkCodec::isCleanGbk(c.gbk));
        EXPECT_TRUE(GbkCodec::canEncode(c.unicode));
    }
    std::string gbk;
    EXPECT_FALSE(GbkCodec::fromUtf8("\xEE\x9D\xA6", gbk)); // U+E766, past the areas
}

TEST(GbkCodec, HalfCharacterAtTheEndIsAReplacementMark)
{
    // "序章" and a lead byte without its trail, as an older program cut the text.
    const std::string gbk = "\xD0\xF2\xD5\xC2\xBF";
    EXPECT_EQ(GbkCodec::toUtf8(gbk), "序章\xEF\xBF\xBD");
    EXPECT_FALSE(GbkCodec::isCleanGbk(gbk));
    EXPECT_FALSE(GbkCodec::canEncode(0xFFFD));
}

TEST(GbkCodec, FailureSaysWhereAndWhy)
{
    std::string gbk;
    GbkCodec::Failure failure;
    EXPECT_FALSE(GbkCodec::fromUtf8("ab\n\xE4\xB8\xAD\xF0\x9F\x98\x80", gbk, &failure));
    EXPECT_EQ(failure.offset, 6u);
    EXPECT_FALSE(failure.invalidUtf8);
    EXPECT_FALSE(GbkCodec::fromUtf8("\xE4\xB8\xAD\xEE\x80\x80x\xC3", gbk, &failure));
    EXPECT_EQ(failure.offset, 7u);
    EXPECT_TRUE(failure.invalidUtf8);
    EXPECT_FALSE(GbkCodec::fromUtf8("\xED\xA0\x80", gbk, &failure)); // a surrogate
    EXPECT_EQ(failure.offset, 0u);
    EXPECT_TRUE(failure.invalidUtf8);
}

} // namespace
