/*
 * Follows a manuscript from raw bytes to chapters in a story. A heading test decides where
 * chapters begin, SplitText does the division in memory, and SplitFile does it while reading,
 * handing each finished chapter to a callback. Append and AppendFile then store the result in a
 * part of the story. The tests feed the same text in several encodings and line ends and expect
 * equal chapters, held in GBK or GB18030. Refused input must produce an exact message and leave
 * the story as it was.
 */
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "panel/core/manuscriptimport.h"
#include "panel/core/unicodetext.h"
#include "tests/panel/core/storyfolder.h"

namespace {

TEST(ManuscriptHeading, KnowsTheHeadingForms)
{
    // A numeral and, where a title follows, a separator are what make a heading. "第二章的结尾就是这样。" and
    // "第三回合他赢了" run straight on after the unit and are ordinary sentences, and "第章" has no number.
    struct Case {
        const char* line;
        bool heading;
    } cases[] = {
        { "第一章", true },
        { "第一章 风起", true },
        { "第十二回　群英会", true },
        { "第三节：夜谈", true },
        { "第1章 开端", true },
        { "第１２章", true },
        { "第一百零八章 归来", true },
        { "第两千三百章", true },
        { "　　第五章 远行", true },
        { "Chapter 7", true },
        { "CHAPTER 12: The End", true },
        { "第章", false },
        { "第一部", false },
        { "第二章的结尾就是这样。", false },
        { "第三回合他赢了", false },
        { "Chapter", false },
        { "Chapters 3", false },
        { "Chapter seven", false },
        { "他说第一章写得好", false },
        { "第一章 这一行太长了太长了太长了太长了太长了太长了太长了太长了太长了太长了", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManuscriptImport::IsHeading(c.line), c.heading) << c.line;
}

// Converts the stored names back to UTF-8, so they compare directly with the literals.
std::vector<std::string> Names(const ManuscriptImport::Split& split)
{
    std::vector<std::string> names;
    for (const auto& chapter : split.chapters)
        names.push_back(GbkCodec::toUtf8(chapter.name));
    return names;
}

TEST(ManuscriptSplit, SplitsEveryEncodingAndLineEndAlike)
{
    const std::string lf = "书名\n\n第一章 开始\n\n甲乙丙。\n\n第二章\n丁。\n";
    std::string crlf;
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The byte-order mark for little-endian comes first, then the low byte of each unit. One unit
    // per character is enough because the sample has no character above U+FFFF.
    std::string utf16 = "\xFF\xFE";
    for (const char32_t c : UnicodeText::Decode(crlf)) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
    } cases[] = {
        { "UTF-8 LF", lf, "UTF-8" },
        { "UTF-8 CR LF", crlf, "UTF-8" },
        { "UTF-8 BOM", "\xEF\xBB\xBF" + crlf, "UTF-8 BOM" },
        { "GBK", GbkCodec::literal(lf.c_str()), "GBK" },
        { "GBK CR LF", GbkCodec::literal(crlf.c_str()), "GBK" },
        { "UTF-16LE", utf16, "UTF-16LE" },
    };
    for (const Case& c : cases) {
        ManuscriptImport::Split split;
        std::string error;
        // The empty pattern selects the built-in heading forms.
        ASSERT_TRUE(ManuscriptImport::SplitText(c.bytes, "", split, error)) << c.name << error;
        EXPECT_EQ(split.encoding, c.encoding) << c.name;
        // Text before the first heading becomes a chapter of its own, named "前言".
        EXPECT_EQ(Names(split), (std::vector<std::string> { "前言", "第一章 开始", "第二章" }))
            << c.name;
        ASSERT_EQ(split.chapters.size(), 3u);
        EXPECT_EQ(split.chapters[0].text, G("书名"));
        EXPECT_EQ(split.chapters[1].text, G("甲乙丙。")) << "blank lines around a text go";
        EXPECT_EQ(split.chapters[2].text, G("丁。"));
        // The full stop is not counted, so "甲乙丙。" gives 3.
        EXPECT_EQ(split.chapters[1].count, 3);
    }
}

TEST(ManuscriptSplit, PatternsNamesAndRefusals)
{
    ManuscriptImport::Split split;
    std::string error;
    // No preface when nothing but blank lines comes before the first heading.
    ASSERT_TRUE(ManuscriptImport::SplitText("\n \n第一章\n正文\n", "", split, error));
    EXPECT_EQ(Names(split), (std::vector<std::string> { "第一章" }));

    // A given pattern takes the place of the built-in forms. "卷一" does not match it and falls into
    // the preface.
    ASSERT_TRUE(ManuscriptImport::SplitText("卷一\n甲\n## 卷二\n乙\n", "## .*", split, error));
    EXPECT_EQ(Names(split), (std::vector<std::string> { "前言", "## 卷二" }));

    // A long heading is held to 62 bytes without cutting a character in half.
    std::string longHeading = "第九章 ";
    for (int i = 0; i < 33; ++i)
        longHeading += "长";
    // The built-in forms refuse an overlong line, so the test brings its own pattern to get this
    // heading through.
    ASSERT_TRUE(ManuscriptImport::SplitText(longHeading + "\n正文\n", "第九章.*", split, error));
    ASSERT_EQ(split.chapters.size(), 1u);
    // The whole heading would take 6 + 1 + 33 × 2 = 73 bytes. After 27 repeated characters it
    // stands at 61, and one more would make 63, beyond the limit of 62.
    EXPECT_EQ(split.chapters[0].name.size(), 61u) << "6 + 1 + 27 × 2 bytes";
    EXPECT_TRUE(GbkCodec::isCleanGbk(split.chapters[0].name));

    // An unclosed group is not a valid expression; the call fails with a message instead of
    // splitting.
    EXPECT_FALSE(ManuscriptImport::SplitText("第一章\n", "(", split, error));
    EXPECT_NE(error.find("正则表达式有误"), std::string::npos);
}

// Whatever the import refuses is named by line, column and the character or byte.
TEST(ManuscriptSplit, RefusalsNameLineColumnAndCharacter)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Lines and columns start at 1 and columns count characters, while offsets count bytes from 0.
    // In the broken UTF-8 case the bad byte follows 9 + 1 + 6 = 16 bytes; in the GB18030 one it
    // follows 6 + 1 + 4 + 4 = 15, the emoji taking four. The offset after a byte-order mark
    // includes the mark's bytes. The UTF-16 text ends in a lone surrogate, and its explicit length
    // keeps the zero bytes.
    const Case cases[] = {
        { "replacement mark", "第一章\n笑笑\xEF\xBF\xBD\n",
            "line 2, column 3: the character \"\xEF\xBF\xBD\" (U+FFFD) cannot be stored" },
        { "neither encoding", "\x81\x20\xFF", "line 1, column 1: the byte 0x81 (offset 0)" },
        { "UTF-8 that breaks", "第一章\n正文\xC3(",
            "line 2, column 3: the byte 0xC3 (offset 16) is not part of a UTF-8 character" },
        { "GB18030 that breaks", GbkCodec::literal("第一章\n正文😀") + "\x81\x20",
            "line 2, column 4: the byte 0x81 (offset 15) is not part of a GB18030 character" },
        { "UTF-8 after a byte-order mark",
            "\xEF\xBB\xBF"
            "a\n\xFF",
            "line 2, column 1: the byte 0xFF (offset 5)" },
        { "UTF-16",
            std::string("\xFF\xFE"
                        "a\0\n\0\0\xD8",
                8),
            "line 2, column 1: the byte 0x00 (offset 6) is not part of a UTF-16LE character" },
    };
    for (const Case& c : cases) {
        ManuscriptImport::Split split;
        std::string error;
        EXPECT_FALSE(ManuscriptImport::SplitText(c.bytes, "", split, error)) << c.name;
        // Only the beginning is compared, so the message may go on after the part listed.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.name;
    }
}

// Characters beyond GBK go into the chapters as GB18030, from UTF-8 and from a GB18030 file.
TEST(ManuscriptSplit, KeepsCharactersBeyondGbk)
{
    const std::string utf8 = "第一章 𠮷与䶮\n哈利・波特〜😀\n";
    // The second form is the same text in GB18030, and both must give the same chapters.
    for (const std::string& bytes : { utf8, GbkCodec::literal(utf8.c_str()) }) {
        ManuscriptImport::Split split;
        std::string error;
        ASSERT_TRUE(ManuscriptImport::SplitText(bytes, "", split, error)) << error;
        ASSERT_EQ(split.chapters.size(), 1u);
        EXPECT_EQ(GbkCodec::toUtf8(split.chapters[0].name), "第一章 𠮷与䶮");
        EXPECT_EQ(GbkCodec::toUtf8(split.chapters[0].text), "哈利・波特〜😀");
        // Four characters of the name, the middle dot, the wave dash and the emoji, which counts
        // once although it takes four bytes.
        EXPECT_EQ(split.chapters[0].count, 7);
    }
}

class ManuscriptAppendTest : public StoryFolderTest { };

TEST_F(ManuscriptAppendTest, AppendsChaptersWithFreshKeysAndTheirTexts)
{
    ManuscriptImport::Split split;
    std::string error;
    ASSERT_TRUE(ManuscriptImport::SplitText("第一章 甲\n一\n第二章 乙\n二\n", "", split, error));
    // A chapter already holds the key the first new chapter would get.
    story.Data().parts[1].chapters[2].key.assign(G("第1部第3章"));
    ASSERT_EQ(ManuscriptImport::Append(story, 1, split, error), 0) << error;
    const StoryPart& part = story.Data().parts[1];
    ASSERT_EQ(part.chapterCount, 5);
    EXPECT_EQ(part.chapters[3].name.str(), G("第一章 甲"));
    EXPECT_EQ(part.chapters[3].key.str(), G("第1部第3章-2"));
    EXPECT_EQ(part.chapters[4].key.str(), G("第1部第4章"));
    EXPECT_EQ(part.chapters[4].hasText, 1);

    // Loads the file into a second story, which shows that Append also wrote the story and not
    // just the block in memory.
    CStory reopened;
    ASSERT_EQ(reopened.LoadStory(story.Path()), 0);
    EXPECT_EQ(reopened.Data().parts[1].chapterCount, 5);
    std::string text;
    ASSERT_EQ(reopened.LoadChapterText(part.chapters[4].key.view(), text), 0);
    EXPECT_EQ(text, G("二"));

    EXPECT_EQ(ManuscriptImport::Append(story, 2, split, error), -1) << "no third part";
    // One free place for two chapters: the append is refused as a whole, and the count stays
    // unchanged.
    story.Data().parts[0].chapterCount = kMaxChapters - 1;
    EXPECT_EQ(ManuscriptImport::Append(story, 0, split, error), -1) << "no room for two";
    EXPECT_EQ(story.Data().parts[0].chapterCount, kMaxChapters - 1);
}

// Writes the byte-order mark and then one 16-bit unit per character in the chosen byte order.
// Characters above U+FFFF would need a surrogate pair and must not be passed in.
std::string Utf16(const std::string& utf8, bool little)
{
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char32_t c : UnicodeText::Decode(utf8)) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += little ? std::string { low, high } : std::string { high, low };
    }
    return bytes;
}

// The file is read in pieces of 64 KB: lines, characters and UTF-16 units cut by a piece come
// out whole, and the chapters are those of the split in memory.
TEST_F(ManuscriptAppendTest, AFileSplitsALineAtATimeAsInMemory)
{
    // One line of 120000 characters, which is 240000 bytes in GBK and UTF-16 and 360000 in UTF-8,
    // so it spans several pieces in every encoding tested.
    std::string body;
    for (int i = 0; i < 30000; ++i)
        body += "甲乙丙。";
    const std::string lf = "序\n第一章 开始\n" + body + "\n\n第二章\r\n丁。\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "UTF-8", lf },
        { "UTF-8 BOM", "\xEF\xBB\xBF" + lf },
        { "GBK", G(lf) },
        { "UTF-16LE", Utf16(lf, true) },
        { "UTF-16BE", Utf16(lf, false) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/m.txt";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        ManuscriptImport::Split inMemory, streamed;
        std::string error;
        ASSERT_TRUE(ManuscriptImport::SplitText(c.bytes, "", inMemory, error)) << error;
        std::vector<std::string> texts;
        // The callback is the only place where a chapter's text is available, so it copies the
        // text; returning true lets the split go on.
        ASSERT_TRUE(ManuscriptImport::SplitFile(path, "", streamed, error,
            [&texts](ManuscriptImport::Chapter& chapter, std::string&) {
                texts.push_back(chapter.text);
                return true;
            }))
            << error;
        EXPECT_EQ(streamed.encoding, inMemory.encoding);
        EXPECT_EQ(Names(streamed), (std::vector<std::string> { "前言", "第一章 开始", "第二章" }));
        ASSERT_EQ(texts.size(), 3u);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i], inMemory.chapters[i].text) << i;
            EXPECT_TRUE(streamed.chapters[i].text.empty()) << "the split keeps no text";
            EXPECT_EQ(streamed.chapters[i].count, inMemory.chapters[i].count);
        }
        // Three counted characters in each of the 30000 repeats.
        EXPECT_EQ(streamed.chapters[1].count, 90000);
    }

    ManuscriptImport::Split split;
    std::string error;
    const std::string path = folder + "/m.txt";
    // The file still holds the last case's bytes. This pass discards the texts and keeps only
    // names and counts, as a preview that AppendFile is then given.
    ASSERT_TRUE(ManuscriptImport::SplitFile(
        path, "", split, error, [](ManuscriptImport::Chapter&, std::string&) { return true; }));
    ASSERT_EQ(ManuscriptImport::AppendFile(story, 0, path, "", split, error), 0) << error;
    std::string text;
    // The new chapters follow the three already in the part, so index 4 is the second of them, the
    // one with the long text.
    ASSERT_EQ(story.LoadChapterText(story.Data().parts[0].chapters[4].key.view(), text), 0);
    EXPECT_EQ(text, G(body));

    // A file that no longer splits as previewed stores nothing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "第一章 开始\n一\n";
    // The rewritten file gives one chapter where the preview had three. The count is taken first
    // to show that nothing was added.
    const int before = story.Data().parts[0].chapterCount;
    EXPECT_EQ(ManuscriptImport::AppendFile(story, 0, path, "", split, error), -1);
    EXPECT_NE(error.find("稿件被改动了"), std::string::npos) << error;
    EXPECT_EQ(story.Data().parts[0].chapterCount, before);
}

TEST_F(ManuscriptAppendTest, AChapterBeyondTheLimitIsRefusedWithItsHeading)
{
    ::setenv("VELMORA_CHAPTER_LIMIT", "1000", 1);
    // 600 characters of two bytes each give 1200 bytes once stored, above the limit of 1000 set
    // for this test.
    std::string long1200;
    for (int i = 0; i < 600; ++i)
        long1200 += "乙";
    // The limit has to hold while a line is still being read, for text spread over lines, and for
    // a preface, which is reported under the name "前言".
    struct Case {
        const char* name;
        std::string bytes;
        const char* heading;
    } cases[] = {
        { "many lines", "第一章 短\n甲\n第二章 长\n" + long1200 + "\n" + long1200 + "\n",
            "第二章 长" },
        { "one line without a line end", "第一章 长\n" + std::string(5000, 'a'), "第一章 长" },
        { "before the first heading", long1200 + "\n第一章\n", "前言" },
    };
    const std::string path = folder + "/m.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const std::string says
            = std::string("章节“") + c.heading + "”的正文超过了 1000 字节 的上限，没有导入";
        ManuscriptImport::Split split;
        std::string error;
        // These checks are EXPECT on purpose of order: an ASSERT would return from the test and
        // skip the unsetenv at its end, leaving the small limit in force for later tests in the
        // process.
        EXPECT_FALSE(ManuscriptImport::SplitFile(path, "", split, error));
        EXPECT_EQ(error, says);
        // The split in memory obeys the same limit and gives the same message as the split from a
        // file.
        EXPECT_FALSE(ManuscriptImport::SplitText(c.bytes, "", split, error));
        EXPECT_EQ(error, says);
    }
    ::unsetenv("VELMORA_CHAPTER_LIMIT");
}

} // namespace
