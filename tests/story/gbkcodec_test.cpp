#include <gtest/gtest.h>

#include <iconv.h>

#include "story/gbkcodec.h"

namespace {

std::string Utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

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

// Characters GBK lacks take GB18030's codes: four bytes, or a two-byte code GBK leaves empty.
TEST(GbkCodec, StoresCharactersBeyondGbkAsGb18030)
{
    struct Case {
        const char* name;
        char32_t unicode;
        const char* stored;
    };
    const Case cases[] = { { "emoji", 0x1F600, "\x94\x39\xFC\x36" },
        { "CJK extension B", 0x20BB7, "\x95\x34\xB2\x35" },
        { "katakana middle dot", 0x30FB, "\x81\x39\xA7\x39" },
        { "wave dash", 0x301C, "\x81\x39\xA4\x31" },
        { "first four-byte", 0x80, "\x81\x30\x81\x30" },
        { "last of the BMP", 0xFFFF, "\x84\x31\xA4\x39" },
        { "first beyond the BMP", 0x10000, "\x90\x30\x81\x30" },
        { "last character", 0x10FFFF, "\xE3\x32\x9A\x35" },
        { "tag (glibc's GBK drops it)", 0xE0067, "\xD3\x36\xA0\x31" },
        // Two-byte codes outside GBK's table that GB18030 gives a meaning.
        { "U+4DAE", 0x4DAE, "\xFE\x9F" }, { "radical", 0x2E81, "\xFE\x50" },
        { "extension B in row FE", 0x20087, "\xFE\x51" }, { "vertical comma", 0xFE10, "\xA6\xD9" },
        { "m with acute", 0x1E3F, "\xA8\xBC" },
        { "ideographic variation mark", 0x303E, "\xA9\x89" },
        { "private use after the user-defined areas", 0xE766, "\xA2\xAB" } };
    for (const Case& c : cases) {
        std::string stored = "left over";
        ASSERT_TRUE(GbkCodec::fromUtf8("\xE4\xB8\xAD" + Utf8Of(c.unicode) + "a", stored)) << c.name;
        EXPECT_EQ(stored, std::string("\xD6\xD0") + c.stored + "a") << c.name;
        EXPECT_EQ(GbkCodec::toUtf8(stored), "\xE4\xB8\xAD" + Utf8Of(c.unicode) + "a") << c.name;
        EXPECT_TRUE(GbkCodec::isCleanGbk(stored)) << c.name;
        EXPECT_TRUE(GbkCodec::canEncode(c.unicode)) << c.name;
    }
}

// Every GBK code reads as glibc's GBK reads it (and so as it read before), and every character
// that can be stored comes back from its stored bytes.
TEST(GbkCodec, KeepsEveryGbkCodeAndRoundTripsEveryCharacter)
{
    iconv_t gbk = iconv_open("UTF-8", "GBK");
    ASSERT_NE(gbk, reinterpret_cast<iconv_t>(-1));
    int gbkCodes = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            char code[2] = { static_cast<char>(lead), static_cast<char>(trail) };
            char out[8];
            char* in = code;
            std::size_t inLeft = 2, outLeft = sizeof out;
            char* target = out;
            iconv(gbk, nullptr, nullptr, nullptr, nullptr);
            if (iconv(gbk, &in, &inLeft, &target, &outLeft) == static_cast<std::size_t>(-1))
                continue;
            ++gbkCodes;
            ASSERT_EQ(GbkCodec::toUtf8(std::string_view(code, 2)), std::string(out, target))
                << std::hex << lead << trail;
        }
    }
    iconv_close(gbk);
    EXPECT_EQ(gbkCodes, 21791);

    int refused = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string stored;
        if (!GbkCodec::fromUtf8(Utf8Of(c), stored)) {
            ++refused;
            continue;
        }
        ASSERT_EQ(GbkCodec::toUtf8(stored), Utf8Of(c)) << std::hex << unsigned(c);
    }
    // U+FFFD and the private use characters that an older GB18030 table gave to codes that
    // glibc's table gives standard characters (A6D9 is U+FE10 here).
    EXPECT_EQ(refused, 25);
}

TEST(GbkCodec, RefusesWhatIsNoCharacterOfTheText)
{
    std::string gbk = "left over";
    EXPECT_FALSE(GbkCodec::fromUtf8("主角\xEF\xBF\xBD", gbk)); // the mark of an unreadable byte
    EXPECT_TRUE(gbk.empty());
    EXPECT_FALSE(GbkCodec::fromUtf8("\xFF\xFE", gbk)); // not UTF-8
    EXPECT_FALSE(GbkCodec::fromUtf8("\xEE\x9E\x8D", gbk)); // U+E78D: no code in glibc's table
    EXPECT_FALSE(GbkCodec::canEncode(0xE78D));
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
}

TEST(GbkCodec, HalfCharacterIsAReplacementMark)
{
    // "序章" and a lead byte without its trail, as an older program cut the text.
    const std::string gbk = "\xD0\xF2\xD5\xC2\xBF";
    EXPECT_EQ(GbkCodec::toUtf8(gbk), "序章\xEF\xBF\xBD");
    EXPECT_FALSE(GbkCodec::isCleanGbk(gbk));
    EXPECT_FALSE(GbkCodec::canEncode(0xFFFD));
    // Half a four-byte character: its first two bytes, or a sequence beyond U+10FFFF.
    EXPECT_EQ(GbkCodec::toUtf8("\x94\x39"),
        "\xEF\xBF\xBD"
        "9");
    EXPECT_EQ(GbkCodec::toUtf8("\xFE\x39\xFE\x39"),
        "\xEF\xBF\xBD"
        "9\xEF\xBF\xBD"
        "9");
    EXPECT_FALSE(GbkCodec::isCleanGbk("\x94\x39"));
}

// Walks take the character as stored: four bytes only for a whole four-byte sequence.
TEST(GbkCodec, CharacterLengthFollowsTheStoredCharacter)
{
    struct Case {
        const char* bytes;
        std::size_t length;
    };
    const Case cases[] = { { "a", 1 }, { "9", 1 }, { "\xD6\xD0", 2 }, { "\x94\x39\xFC\x36", 4 },
        { "\x94\x39\xFC", 2 }, { "\x94\x39\x20\x36", 2 }, { "\x80\x30\x81\x30", 1 },
        { "\xFF\x41", 1 }, { "\xD6", 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(GbkCodec::characterLength(c.bytes, 0), c.length) << c.bytes;
}

TEST(GbkCodec, FailureSaysWhereAndWhy)
{
    std::string gbk;
    GbkCodec::Failure failure;
    EXPECT_FALSE(GbkCodec::fromUtf8("ab\n\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD", gbk, &failure));
    EXPECT_EQ(failure.offset, 10u);
    EXPECT_FALSE(failure.invalidUtf8);
    EXPECT_FALSE(GbkCodec::fromUtf8("\xE4\xB8\xAD\xEE\x80\x80x\xC3", gbk, &failure));
    EXPECT_EQ(failure.offset, 7u);
    EXPECT_TRUE(failure.invalidUtf8);
    EXPECT_FALSE(GbkCodec::fromUtf8("\xED\xA0\x80", gbk, &failure)); // a surrogate
    EXPECT_EQ(failure.offset, 0u);
    EXPECT_TRUE(failure.invalidUtf8);
}

} // namespace
