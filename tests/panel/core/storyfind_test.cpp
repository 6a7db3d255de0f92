/*
 * Checks searching and replacing in GBK and GB18030 text, where one byte of a character can equal
 * a letter, a digit or half of another character. The plain tests pass byte strings to StoryFind
 * and compare hits, places and contexts. The tests on StoryFileTest save a small story in a
 * temporary folder, then search it whole, or plan, apply and undo a replace. Offsets count bytes,
 * while columns count characters from 1.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "panel/core/chapterhistory.h"
#include "panel/core/storyfind.h"
#include "panel/core/storyreplace.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "story/storymodel.h"
#include "tests/common/storytestutil.h"

namespace fs = std::filesystem;

namespace {

// The literals here are UTF-8 and the searched text is GBK, so results are converted back for
// comparison and print readably when a check fails.
std::string U8(const std::string& gbk)
{
    return GbkCodec::toUtf8(gbk);
}

std::vector<std::size_t> Offsets(const std::vector<TextHit>& hits)
{
    std::vector<std::size_t> offsets;
    for (const TextHit& hit : hits)
        offsets.push_back(hit.offset);
    return offsets;
}

TEST(StoryFindTest, FindsWholeCharactersOnly)
{
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        FindOptions options;
        std::vector<std::size_t> offsets;
    };
    const std::string zhongwen = G("中文");
    // A hit counts only where a character starts. 林儿说林儿 is 4 + 2 + 4 bytes, so its hits are at 0
    // and 6. In 𠮷55 the character ends in byte 35, the digit 5, so a search by bytes would report
    // 55 at 3; the right answer is 4. In 😀cat the byte before cat is 36, the digit 6, but it
    // belongs to 😀 and does not stop cat from being a whole word.
    const Case cases[] = {
        { "a name, twice", G("林儿说林儿"), G("林儿"), {}, { 0, 6 } },
        { "trail byte and lead byte of two characters", zhongwen, zhongwen.substr(1, 2), {}, {} },
        // 形 is D0 CE, the middle bytes of 中文 (D6 D0 CE C4).
        { "a straddle right after a straddle", G("中文中文"), G("形"), {}, {} },
        { "a hit right after two straddles", G("中文中文形"), G("形"), {}, { 8 } },
        { "a straddle right after a hit", G("形中文形"), G("形"), {}, { 0, 6 } },
        { "an ASCII trail byte (丂 is 81 40)", G("丂@"), "@", {}, { 2 } },
        { "after a skipped half match", G("丂@丂@"), "@", {}, { 2, 5 } },
        { "case folded", "Abc aBC", "abc", { false, false, false }, { 0, 4 } },
        { "a trail byte is no letter to fold (丄 is 81 41)", G("丄"), "a", { false, false, false },
            {} },
        { "case kept", "Abc aBC abc", "abc", {}, { 8 } },
        { "whole words", "cat concat cat_ cat.", "cat", { true, true, false }, { 0, 16 } },
        { "whole words among Chinese", G("林cat儿"), "cat", { true, true, false }, { 2 } },
        { "regular expression over characters", G("林一儿 林二儿"), G("林.儿"),
            { true, false, true }, { 0, 7 } },
        { "regular expression, one-byte after two-byte", G("中a"), "a", { true, false, true },
            { 2 } },
        { "an empty needle", "abc", "", {}, {} },
        // GB18030's four-byte characters: 😀 is 94 39 FC 36, 𠮷 95 34 B2 35.
        { "a four-byte character", G("😀林😀"), G("😀"), {}, { 0, 6 } },
        { "the halves of two four-byte characters", G("😀😀"), G("😀😀").substr(2, 4), {}, {} },
        { "after the euro sign, one byte (80)", G("€a"), "a", {}, { 1 } },
        { "a digit inside a four-byte character", G("😀9𠮷"), "9", {}, { 4 } },
        { "digits inside and after", G("𠮷5") + "5", "55", {}, { 4 } },
        { "whole word after a four-byte character", G("😀cat 6cat"), "cat", { true, true, false },
            { 4 } },
        { "regular expression over four-byte characters", G("😀林𠮷林"), G("林."),
            { true, false, true }, { 4 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(
            Offsets(StoryFind::FindInText(test.text, test.needle, test.options)), test.offsets);
    }
    // An unclosed group returns no hits and fills error, which tells a bad pattern from one that
    // matches nothing.
    std::string error;
    EXPECT_TRUE(StoryFind::FindInText("abc", "a(", { true, false, true }, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(StoryFindTest, LocatesLineColumnAndContext)
{
    // Twenty-two characters stand before 林儿 on the second line, so its column is 23. The context
    // keeps the nearest twenty of them, which drops the leading 一二, and stops before the line end.
    const std::string text
        = G("第一行\r\n") + G("一二三四五六七八九十一二三四五六七八九十一二林儿在此") + "\r\n";
    std::vector<StoryHit> hits(1);
    const auto found = StoryFind::FindInText(text, G("林儿"), {});
    ASSERT_EQ(found.size(), 1u);
    hits[0].hit = found.front();
    StoryFind::Locate(text, hits);
    EXPECT_EQ(hits[0].line, 2);
    EXPECT_EQ(hits[0].column, 23);
    EXPECT_EQ(U8(hits[0].context), "三四五六七八九十一二三四五六七八九十一二林儿在此");
    EXPECT_EQ(hits[0].context.substr(hits[0].contextOffset, 4), G("林儿"));

    // A four-byte character is one column.
    const std::string wide = G("😀𠮷〜林儿");
    hits[0].hit = StoryFind::FindInText(wide, G("林儿"), {}).front();
    StoryFind::Locate(wide, hits);
    EXPECT_EQ(hits[0].column, 4);
    EXPECT_EQ(U8(hits[0].context), "😀𠮷〜林儿");
}

// Random text of every kind of character (two-byte ones with a second byte below 80, four-byte
// ones, ASCII letters and digits, line ends, the one-byte 80 and FF) against a plain walk character
// by character: each hit starts a character, and its line and column are the walk's.
TEST(StoryFindTest, HitsAndColumnsMatchAWalkOverMixedText)
{
    const std::vector<std::string> pieces = { G("林"), G("儿"), G("丂"), G("亍"), G("😀"), G("𠮷"),
        "a", "7", G("，"), "\n", G("天地玄黄"), "\x80", "\xFF" };
    std::srand(20);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        // Forty of every fifty picks come from the first four pieces, so 林儿 and 亍林 turn up often;
        // the other ten draw on all pieces and mix in line ends and characters of other lengths.
        for (int i = 0; i < 400; ++i)
            text += pieces[std::rand() % (i % 50 < 40 ? 4 : pieces.size())];
        for (const std::string& needle : { G("林儿"), G("亍林"), std::string("7"), G("😀林") }) {
            std::vector<std::size_t> offsets;
            std::vector<std::pair<int, int>> places;
            int line = 1, column = 1;
            // Moves by whole characters, so the needle is compared only where a character starts.
            // compare shortens its range at the end of the text, so a needle that no longer fits
            // simply differs.
            for (std::size_t at = 0; at < text.size();) {
                if (text.compare(at, needle.size(), needle) == 0) {
                    offsets.push_back(at);
                    places.push_back({ line, column });
                }
                if (text[at] == '\n') {
                    ++line;
                    // The ++column below turns this 0 into 1 for the new line's first character.
                    column = 0;
                }
                at += GbkCodec::characterLength(text, at);
                ++column;
            }
            // The walk counts overlapping hits; find goes on after each one.
            std::vector<std::size_t> apart;
            std::vector<std::pair<int, int>> apartPlaces;
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                if (apart.empty() || offsets[i] >= apart.back() + needle.size()) {
                    apart.push_back(offsets[i]);
                    apartPlaces.push_back(places[i]);
                }
            }
            const std::vector<StoryHit> hits
                = StoryFind::FindInChapter(text, 0, 0, "k", needle, {});
            ASSERT_EQ(hits.size(), apart.size()) << round;
            for (std::size_t i = 0; i < hits.size(); ++i) {
                EXPECT_EQ(hits[i].hit.offset, apart[i]) << round << " " << i;
                EXPECT_EQ(std::make_pair(hits[i].line, hits[i].column), apartPlaces[i])
                    << round << " " << i;
            }
        }
    }
}

// Hits every ten characters on one line without a break: the context of each hit comes from
// the hit, so ten times the text costs about ten times as much, not a hundred.
TEST(StoryFindTest, LocatesHitsOnOneLongLineInLinearTime)
{
    // Times Locate alone, on hits found before the clock starts. The fastest of three runs counts,
    // because other load on the machine can only lengthen a run. hits stays filled for the caller.
    const auto locate = [](int repeats, std::vector<StoryHit>& hits) {
        std::string text;
        for (int i = 0; i < repeats; ++i)
            text += G("一二三四五六七八九林");
        hits.clear();
        for (const TextHit& hit : StoryFind::FindInText(text, G("林"), {})) {
            hits.emplace_back();
            hits.back().hit = hit;
        }
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            StoryFind::Locate(text, hits);
            best = std::min(best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    std::vector<StoryHit> hits;
    const double small = locate(5000, hits);
    const double large = locate(50000, hits);
    ASSERT_EQ(hits.size(), 50000u);
    // Each repeat adds ten characters and one hit, the tenth, so hit 40000 counted from 0 has
    // column 40000 × 10 + 10 = 400010. Twenty two-byte characters of context in front give the
    // offset 40.
    const StoryHit& deep = hits[40000];
    EXPECT_EQ(deep.line, 1);
    EXPECT_EQ(deep.column, 400010);
    EXPECT_EQ(U8(deep.context),
        "林一二三四五六七八九林一二三四五六七八九林一二三四五六七八九林一二三四五六七八九林");
    EXPECT_EQ(deep.contextOffset, 40u);
    // Linear: about 10; walking from the line's start for each hit: about 100.
    EXPECT_LT(large, std::max(small, 1e-4) * 40) << small << " s, then " << large << " s";
}

// A saved story in which 林儿 stands twice in chapter (0, 1) and once in (1, 2), while (1, 0) has
// text without it. The place and the lead also put 林 into the records. The tests count hits on
// this basis, so changing these texts changes their expected numbers.
class StoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-find-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        NewStoryAnswers answers;
        answers.parts = 2;
        answers.chaptersPerPart = 3;
        answers.place = G("林城");
        answers.lead = G("林儿");
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(folder + "/story.db");
        ASSERT_EQ(story.SaveStory(), 0);
        Store(0, 1, G("林儿来了。\r\n林儿走了。"));
        Store(1, 2, G("中文林儿"));
        Store(1, 0, G("无关"));
    }
    void TearDown() override { fs::remove_all(folder); }

    // Sets hasText in the block in memory and stores the text under the chapter's key, without
    // saving the block. Its ASSERT ends only Store itself, so a test body that calls it goes on
    // after a failure.
    void Store(int part, int chapter, const std::string& text)
    {
        StoryChapter& target = story.Data().parts[part].chapters[chapter];
        target.hasText = 1;
        ASSERT_EQ(story.SaveChapterText(target.key.view(), text), 0);
    }
    std::string Text(int part, int chapter)
    {
        std::string text;
        story.LoadChapterText(story.Data().parts[part].chapters[chapter].key.view(), text);
        return text;
    }

    std::string folder;
    CStory story;
};

// The window's story-wide find with 正则表达式 runs this path.
TEST_F(StoryFileTest, RegularExpressionsFindInLongChapters)
{
    std::string chapter;
    for (int i = 0; i < 200000; ++i)
        chapter += G("字");
    Store(0, 0, chapter + "\r\n" + G("林儿"));
    const std::vector<StoryHit> hits
        = StoryFind::FindInStory(story, G("(字+)+$|林."), { true, false, true });
    ASSERT_GE(hits.size(), 4u);
    EXPECT_EQ(U8(hits[0].key), "第0部第0章");
    EXPECT_EQ(hits[0].line, 2);
    EXPECT_EQ(U8(hits[0].context), "林儿");
    const std::vector<StoryHit> whole
        = StoryFind::FindInStory(story, G("字+"), { true, false, true });
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front().hit.length, chapter.size());
}

TEST_F(StoryFileTest, FindsInChapterTextsThenInRecords)
{
    const std::vector<StoryHit> hits = StoryFind::FindInStory(story, G("林"), {});
    std::vector<std::string> where;
    for (const StoryHit& hit : hits) {
        where.push_back(hit.record.empty()
                ? U8(hit.key) + ":" + std::to_string(hit.line) + ":" + std::to_string(hit.column)
                : U8(hit.record) + ":" + std::to_string(hit.recordIndex));
    }
    EXPECT_EQ(where,
        (std::vector<std::string> {
            "第0部第1章:1:1", "第0部第1章:2:1", "第1部第2章:1:3", "地点:0", "人物:0" }));
}

TEST_F(StoryFileTest, ReplacesTickedChangesAndUndoesInOneStep)
{
    ReplacePlan plan = StoryReplace::Plan(story, G("林儿"), G("小林"), {});
    ASSERT_EQ(plan.changes.size(), 3u);
    EXPECT_EQ(U8(plan.changes[1].before), "林儿走了。");
    EXPECT_EQ(U8(plan.changes[1].after), "小林走了。");
    plan.changes[1].enabled = false;
    // Cleared after the plan is made, so the 1 expected further down shows that applying the plan
    // sets the flag again.
    story.Data().parts[1].chapters[2].hasText = 0;

    ReplaceUndo undo;
    ASSERT_EQ(StoryReplace::Apply(story, plan, undo), 0);
    EXPECT_EQ(U8(Text(0, 1)), "小林来了。\r\n林儿走了。");
    EXPECT_EQ(U8(Text(1, 2)), "中文小林");
    EXPECT_EQ(story.Data().parts[1].chapters[2].hasText, 1);
    EXPECT_EQ(undo.chapters.size(), 2u);
    std::vector<ChapterHistory::Version> versions;
    ChapterHistory(story.Path()).List(story.Data().parts[1].chapters[2].key.view(), versions);
    ASSERT_EQ(versions.size(), 1u) << "the text before the replace is kept";
    EXPECT_EQ(U8(versions[0].text), "中文林儿");

    // A chapter typed into after the replace keeps what was typed.
    Store(1, 2, G("中文小林又来"));
    int changedSince = 0;
    // Chapter (0, 1) gets its old text back. Chapter (1, 2) no longer holds what the replace
    // wrote, so it is left alone and counted in changedSince; that is no error, and the result is
    // still 0.
    ASSERT_EQ(StoryReplace::Undo(story, undo, &changedSince), 0);
    EXPECT_EQ(changedSince, 1);
    EXPECT_EQ(U8(Text(0, 1)), "林儿来了。\r\n林儿走了。");
    EXPECT_EQ(U8(Text(1, 2)), "中文小林又来");
    EXPECT_EQ(U8(Text(1, 0)), "无关");
}

// A replace that cannot store its second chapter (here: it would grow past the chapter limit)
// leaves every chapter as it was, the first one included.
TEST_F(StoryFileTest, AReplaceThatFailsOnItsSecondChapterReplacesNothing)
{
    // Four hits here and two in chapter (0, 1) make six changes, each turning 4 bytes into 12. The
    // limit of 45 lies between the two new sizes, so only the second chapter is refused.
    Store(1, 2, G("中文林儿林儿林儿林儿"));
    ReplacePlan plan = StoryReplace::Plan(story, G("林儿"), G("林儿林儿林儿"), {});
    ASSERT_EQ(plan.changes.size(), 6u);
    // The first chapter grows from 22 to 38 bytes, the second from 20 to 52.
    setenv("VELMORA_CHAPTER_LIMIT", "45", 1);
    ReplaceUndo undo;
    const int result = StoryReplace::Apply(story, plan, undo);
    // Comes before the checks, so that neither they nor later tests in this process run under the
    // limit.
    unsetenv("VELMORA_CHAPTER_LIMIT");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(U8(Text(0, 1)), "林儿来了。\r\n林儿走了。");
    EXPECT_EQ(U8(Text(1, 2)), "中文林儿林儿林儿林儿");
}

TEST(StoryReplaceTest, ReplacesOnlyWholeCharacters)
{
    // The text ends in 81 40 40: the first 40 belongs to 丂, and only the last, at offset 6, is an
    // @. The hits must come from the same text that is changed, since their offsets point into it.
    const std::string text = G("中文") + G("丂@");
    const std::string replaced
        = StoryReplace::ApplyToText(text, StoryFind::FindInText(text, "@", {}), "#");
    EXPECT_EQ(replaced, G("中文丂#"));
}

} // namespace
