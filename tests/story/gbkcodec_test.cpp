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

} // namespace
