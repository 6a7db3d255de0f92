/*
 * Pins down how the 64-byte text field cuts and reads text. Storing keeps at most 62 bytes, ends
 * on a whole GBK or GB18030 character and zeroes the last two bytes; reading stops at the first
 * NUL or takes all 64 bytes. A table of cases drives the cutting rules, and the later tests cover
 * comparison and bytes written without assign.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "story/gbkcodec.h"
#include "story/text64.h"
#include "tests/common/casename.h"

namespace {

struct CutCase {
    const char* what;
    std::string input;
    std::size_t storedLength;
};

class Text64Cut : public ::testing::TestWithParam<CutCase> { };

TEST_P(Text64Cut, StoresAtMost62BytesWithoutSplittingACharacter)
{
    const CutCase& c = GetParam();
    Text64 field;
    // Filled with non-zero bytes first, so the zeros expected at 62 and 63 can only come from
    // assign.
    std::memset(field.bytes, 'x', sizeof field.bytes);
    field.assign(c.input);
    EXPECT_EQ(field.view().size(), c.storedLength);
    EXPECT_EQ(field.view(), std::string_view(c.input).substr(0, c.storedLength));
    EXPECT_EQ(field.bytes[62], '\0');
    EXPECT_EQ(field.bytes[63], '\0');
}

// "中" is two bytes in GBK; 31 of them fill 62 bytes exactly.
const std::string kZhong = "\xD6\xD0";

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// In the case across byte 62, one letter and 31 pairs make 63 bytes; the last pair would straddle
// the limit, so the cut steps back to 61.
INSTANTIATE_TEST_SUITE_P(Cases, Text64Cut,
    ::testing::Values(CutCase { "empty", "", 0 }, CutCase { "short", "abc", 3 },
        CutCase { "ascii 70", std::string(70, 'a'), 62 },
        CutCase { "31 characters", Repeat(kZhong, 31), 62 },
        CutCase { "32 characters", Repeat(kZhong, 32), 62 },
        CutCase { "character across byte 62", "a" + Repeat(kZhong, 31), 61 },
        CutCase { "stops at NUL", std::string("ab\0cd", 5), 2 },
        // 😀 is the four bytes 94 39 FC 36 in GB18030: never cut between its halves.
        CutCase {
            "four-byte character across byte 62", std::string(60, 'a') + "\x94\x39\xFC\x36", 60 },
        CutCase { "four-byte character ending at byte 62",
            std::string(58, 'a') + "\x94\x39\xFC\x36" + "b", 62 }),
    CaseNameOfWhat());

TEST(Text64, NamesThatDifferOnlyAfterTheLimitAreEqual)
{
    Text64 field;
    field.assign(std::string(62, 'n') + "first");
    // Storing dropped "first", so equals has to apply the same 62-byte limit to its argument.
    EXPECT_TRUE(field.equals(std::string(62, 'n') + "second"));
    EXPECT_FALSE(field.equals(std::string(61, 'n')));
}

TEST(Text64, AFullFieldWithoutNulReadsAll64Bytes)
{
    Text64 field;
    std::memset(field.bytes, 'z', sizeof field.bytes);
    EXPECT_EQ(field.view().size(), 64u);
}

TEST(Text64, AStoredHalfCharacterStillReadsAndConverts)
{
    // A text an older program cut inside a character: the lead byte 0xD6 is left alone at the end.
    Text64 field {};
    std::memcpy(field.bytes, "ab\xD6", 3);
    EXPECT_EQ(field.view(), "ab\xD6");
    EXPECT_EQ(GbkCodec::toUtf8(field.view()), "ab\xEF\xBF\xBD");
}

} // namespace
