/*
 * Checks adding, moving and removing chapters and parts in an in-memory story block. Story builds
 * the block, a StructureEdit works on it in place, and the tests read the outcome from the same
 * block, so the block has to outlive the edit. Keys are the thread through the cases: a new one
 * must be free, and a moved chapter takes its own along. Later expectations in a test build on the
 * edits made before them.
 */
#include <set>

#include <gtest/gtest.h>

#include "panel/core/structureedit.h"
#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"

namespace {

// Defaults give two parts of three chapters each. With relative numbering the keys run from 第0部第0章
// to 第1部第2章, which the literals in the tests count on.
std::unique_ptr<StoryData> Story(bool relative, int parts = 2, int chapters = 3)
{
    auto data = EmptyBlock();
    NewStoryAnswers answers;
    answers.parts = parts;
    answers.chaptersPerPart = chapters;
    answers.relativeNumbering = relative;
    answers.start = Day(2013, 7, 3);
    answers.end = Day(2013, 7, 3) + 600.0;
    NewStoryBuilder::Build(answers, *data);
    return data;
}

std::vector<std::string> Keys(const StoryPart& part)
{
    std::vector<std::string> keys;
    // Only the first chapterCount entries of the fixed array are in use.
    for (int c = 0; c < part.chapterCount; ++c)
        keys.push_back(U(part.chapters[c].key));
    return keys;
}

TEST(StructureEditTest, NewChapterGetsAFreeKeyANameAndItsNeighboursSpan)
{
    struct Case {
        const char* name;
        bool relative;
        int part;
        int after;
        const char* key;
        const char* chapterName;
        int index;
    };
    // Keys count from 0 and names from 1. Part 0 already holds keys 0 to 2, so the new key ends in
    // 3 wherever the chapter goes, while the name follows its position. With absolute numbering
    // six chapters exist, so the key is 第6章, and index 3 of part 1 is named 3 + 3 + 1 = 第7章.
    const Case cases[] = {
        { "relative, in the middle", true, 0, 0, "第0部第3章", "第2章", 1 },
        { "relative, at the end", true, 1, StructureEdit::kAtEnd, "第1部第3章", "第4章", 3 },
        { "relative, at the start", true, 1, -1, "第1部第3章", "第1章", 0 },
        { "absolute, through the story", false, 1, 2, "第6章", "第7章", 3 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto data = Story(test.relative);
        StructureEdit edit(*data);
        int index = -1;
        ASSERT_EQ(edit.AddChapter(test.part, test.after, "", index), StructureResult::Ok);
        EXPECT_EQ(index, test.index);
        const StoryPart& part = data->parts[test.part];
        ASSERT_EQ(part.chapterCount, 4);
        const StoryChapter& added = part.chapters[index];
        EXPECT_EQ(U(added.key), test.key);
        EXPECT_EQ(U(added.name), test.chapterName);
        EXPECT_EQ(added.hasText, 0);
        // The first chapter has no predecessor and starts with the part; index 3, the last of
        // four, likewise ends with the part.
        const std::string start
            = index > 0 ? part.chapters[index - 1].span.end.str() : part.span.start.str();
        const std::string end
            = index < 3 ? part.chapters[index + 1].span.start.str() : part.span.end.str();
        EXPECT_EQ(added.span.start.str(), start);
        // When the neighbours leave no gap, the end is raised to the start, so the span never runs
        // backwards.
        EXPECT_EQ(added.span.end.str(), std::max(start, end));
    }
}

TEST(StructureEditTest, NewKeysAvoidKeysInUseAndTextsLeftInTheFile)
{
    auto data = Story(true);
    // A chapter moved from part 0 into part 1 keeps 第0部第2章; the text of a removed chapter
    // stays in the file under 第1部第3章.
    StructureEdit edit(*data, [](const std::string& key) { return key == G("第1部第3章"); });
    int index = -1;
    ASSERT_EQ(edit.AddChapter(1, StructureEdit::kAtEnd, "", index), StructureResult::Ok);
    EXPECT_EQ(U(data->parts[1].chapters[index].key), "第1部第4章");
    // Part 0 now holds two chapters, yet a key made from that count, 第0部第2章, would collide with
    // the moved one.
    ASSERT_EQ(edit.MoveChapter(0, 2, 1, StructureEdit::kAtEnd), StructureResult::Ok);
    ASSERT_EQ(edit.AddChapter(0, StructureEdit::kAtEnd, G("新章"), index), StructureResult::Ok);
    EXPECT_EQ(U(data->parts[0].chapters[index].key), "第0部第3章") << "第0部第2章 is in use";
    EXPECT_EQ(U(data->parts[0].chapters[index].name), "新章");

    // A set drops duplicates, so equal sizes prove the keys unique across the whole story.
    std::set<std::string> keys;
    int chapters = 0;
    for (int p = 0; p < data->partCount; ++p)
        for (const std::string& key : Keys(data->parts[p]))
            keys.insert(key), ++chapters;
    EXPECT_EQ(static_cast<int>(keys.size()), chapters);
}

TEST(StructureEditTest, MovesKeepKeysAndOrder)
{
    auto data = Story(true);
    StructureEdit edit(*data);
    // Marks the record, to show that a move carries all of it and not just the key.
    data->parts[0].chapters[0].hasText = 1;
    // The target is the index the chapter ends up at, counted after it has been taken out: 0 to 2
    // gives 1, 2, 0.
    ASSERT_EQ(edit.MoveChapter(0, 0, 0, 2), StructureResult::Ok);
    EXPECT_EQ(Keys(data->parts[0]),
        (std::vector<std::string> { "第0部第1章", "第0部第2章", "第0部第0章" }));
    EXPECT_EQ(data->parts[0].chapters[2].hasText, 1);
    ASSERT_EQ(edit.MoveChapter(0, 2, 1, 1), StructureResult::Ok);
    EXPECT_EQ(Keys(data->parts[0]), (std::vector<std::string> { "第0部第1章", "第0部第2章" }));
    EXPECT_EQ(Keys(data->parts[1]),
        (std::vector<std::string> { "第1部第0章", "第0部第0章", "第1部第1章", "第1部第2章" }));

    StoryChapter removed;
    // The removed record is handed back to the caller, and the later chapters close the gap.
    ASSERT_EQ(edit.RemoveChapter(1, 1, removed), StructureResult::Ok);
    EXPECT_EQ(U(removed.key), "第0部第0章");
    EXPECT_EQ(data->parts[1].chapterCount, 3);
    EXPECT_TRUE(data->parts[1].chapters[3].key.empty()) << "the freed entry is zero-filled";
}

TEST(StructureEditTest, RefusesWhatTheFormatCannotHold)
{
    auto data = Story(true, 8, 1);
    StructureEdit edit(*data);
    int index = -1;
    StoryChapter removed;
    EXPECT_EQ(edit.AddPart(""), StructureResult::TooManyParts);
    EXPECT_EQ(edit.AddChapter(8, -1, "", index), StructureResult::NoSuchPart);
    // One chapter exists, so the places to insert behind are -1 (the front) and 0.
    EXPECT_EQ(edit.AddChapter(0, 1, "", index), StructureResult::NoSuchChapter);
    EXPECT_EQ(edit.AddChapter(0, -2, "", index), StructureResult::NoSuchChapter);
    EXPECT_EQ(edit.RemoveChapter(0, 1, removed), StructureResult::NoSuchChapter);
    // Part 1 holds one chapter; index 2 would leave a hole behind it.
    EXPECT_EQ(edit.MoveChapter(0, 0, 1, 2), StructureResult::NoSuchChapter);
    EXPECT_EQ(edit.MoveChapter(0, 0, -1, 0), StructureResult::NoSuchPart);

    // Raising the count by hand is enough to make the part full; the extra entries need no content
    // here.
    data->parts[1].chapterCount = kMaxChapters;
    EXPECT_EQ(edit.AddChapter(1, StructureEdit::kAtEnd, "", index), StructureResult::PartFull);
    EXPECT_EQ(edit.MoveChapter(0, 0, 1, StructureEdit::kAtEnd), StructureResult::PartFull);
    // Needs no free entry, so the full check must not apply when source and target are the same
    // part.
    EXPECT_EQ(edit.MoveChapter(1, 0, 1, kMaxChapters - 1), StructureResult::Ok)
        << "a move within a full part";
}

TEST(StructureEditTest, NewPartFollowsTheLastOne)
{
    auto data = Story(true, 2, 3);
    StructureEdit edit(*data);
    ASSERT_EQ(edit.AddPart(""), StructureResult::Ok);
    ASSERT_EQ(data->partCount, 3);
    const StoryPart& part = data->parts[2];
    EXPECT_EQ(U(part.name), "第3部");
    EXPECT_EQ(part.chapterCount, 0);
    EXPECT_EQ(part.span.start.str(), data->parts[1].span.end.str());
    // The new part takes the time from the end of the last part to the end of the story.
    EXPECT_EQ(part.span.end.str(), data->span.end.str());
    int index = -1;
    ASSERT_EQ(edit.AddChapter(2, StructureEdit::kAtEnd, "", index), StructureResult::Ok);
    EXPECT_EQ(U(part.chapters[0].key), "第2部第0章");
    EXPECT_EQ(part.chapters[0].span.start.str(), part.span.start.str());
}

} // namespace
