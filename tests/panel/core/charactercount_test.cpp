#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/core/charactercount.h"
#include "tests/common/storytestutil.h"

namespace {

struct CountCase {
    const char* text; // UTF-8, or raw bytes when gbk is set
    long long count;
    bool raw = false;
};

class CharacterCountCases : public ::testing::TestWithParam<CountCase> { };

TEST_P(CharacterCountCases, CountsTwoByteCharactersButNotTheTwelveMarks)
{
    const CountCase& c = GetParam();
    const std::string text = c.raw ? std::string(c.text) : G(c.text);
    EXPECT_EQ(CharacterCount::Count(text), c.count);
    EXPECT_EQ(CharacterCount::CountSimple(text), c.count);
    // The same text far into a long buffer goes through the block-wise path, starting at every
    // place around a block's end.
    for (int pad = 120; pad < 130; ++pad) {
        const std::string padded = std::string(pad, 'a') + text + std::string(130, 'b');
        EXPECT_EQ(CharacterCount::Count(padded), c.count) << pad;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterCountCases,
    ::testing::Values(CountCase { "你好，世界！", 4 }, CountCase { "abc 123", 0 },
        CountCase { "第一章——开始", 7 }, CountCase { "，。？！“”‘’：；《》", 0 },
        CountCase { "“啊”", 1 }, CountCase { "", 0 }, CountCase { "ab\xD6", 1, true },
        // A3 as a second byte is not a mark's lead.
        CountCase { "\xB0\xA3\xAC", 2, true },
        // GB18030's four-byte characters count once each, next to digits and two-byte ones.
        CountCase { "😀𠮷・〜䶮", 5 }, CountCase { "第3章😀9", 3 },
        CountCase { "\x81\x30\x81\x30\x81\x30", 2, true },
        // Half a four-byte sequence is a two-byte character, as before.
        CountCase { "\x81\x30\x81", 2, true }));

TEST(CharacterCount, TheFastWalkAgreesWithTheByteWalkOnRandomText)
{
    std::mt19937 random(42);
    const unsigned char interesting[] = { 0x41, 0x0D, 0x0A, 0x80, 0xA1, 0xA3, 0xAC, 0xB0, 0xB7,
        0xBF, 0xD6, 0xFE, 0xFF, 0x40, 0x7F, 0x00, 0x30, 0x39, 0x81, 0x81, 0x35 };
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 700, '\0');
        for (char& c : text)
            c = static_cast<char>(
                random() % 3 ? interesting[random() % sizeof interesting] : random() % 256);
        ASSERT_EQ(CharacterCount::Count(text), CharacterCount::CountSimple(text)) << round;
    }
    // Runs of four-byte characters next to digits and two-byte ones chain their sequences two
    // bytes apart (😀😀 holds one starting inside the first), across the blocks' ends.
    const char* const pieces[] = { "\x94\x39\xFC\x36", "\x81\x30", "9", "\xB0\xA1", "\xA3\xAC",
        "\x81\x39\xA7\x39", "\xFE" };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        while (text.size() < 300)
            text += pieces[random() % (sizeof pieces / sizeof *pieces)];
        ASSERT_EQ(CharacterCount::Count(text), CharacterCount::CountSimple(text)) << round;
    }
}

// Both vector walks, whichever this processor would pick, against the byte walk: the marks and
// the runs of two-byte characters placed across the 16-, 32- and 64-byte block edges.
TEST(CharacterCount, TheSse2AndAvx2WalksCountTheSame)
{
    const std::string marks = G("，。？！“”‘’：；《》");
    std::vector<std::string> texts;
    for (std::size_t shift = 0; shift < 66; ++shift) {
        texts.push_back(std::string(shift, 'a') + marks + marks + G("汉字") + marks);
        texts.push_back(std::string(shift, 'a') + G("汉") + std::string(1, '\xD6'));
        std::string run = std::string(shift, 'a');
        for (int i = 0; i < 60; ++i)
            run += i % 7 ? G("字") : marks.substr((i % 12) * 2, 2);
        texts.push_back(run + "b");
    }
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        std::string text(random() % 300, '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 2 ? 0xA1 + random() % 3 : 0xA0 + random() % 32);
        texts.push_back(text);
    }
    for (const bool sse2 : { true, false }) {
        CharacterCount::ForceSse2(sse2);
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(CharacterCount::Count(texts[i]), CharacterCount::CountSimple(texts[i]))
                << (sse2 ? "SSE2, " : "best, ") << "text " << i;
    }
    CharacterCount::ForceSse2(false);
}

} // namespace
