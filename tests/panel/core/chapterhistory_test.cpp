/*
 * Exercises the version history kept beside a story file, mostly through the public calls and
 * twice by reading or altering the files directly. Saves made through ChapterHistory put the
 * replaced text into a separate history file, and the tests then list, fetch or restore those
 * versions and compare them with the chapter's current text. The fixture supplies a story on disk,
 * and the helpers flatten a chapter's versions or a whole database into values that compare in one
 * line. Where a test looks at raw files, it first closes or reopens the database side, so that the
 * bytes on disk are the ones in use.
 */
#include <fstream>
#include <map>

#include <db_cxx.h>
#include <gtest/gtest.h>

#include "panel/core/chapterhistory.h"
#include "tests/panel/core/storyfolder.h"

namespace fs = std::filesystem;

namespace {

class ChapterHistoryTest : public StoryFolderTest {
protected:
    // Opens its own ChapterHistory on the story's path, so it reports what is stored and not the
    // state of an instance the test holds. A version becomes "2:text", with "(removed)" added for
    // a removed chapter's text, so one vector comparison checks number, order, text and flag. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> Texts(const std::string& key)
    {
        ChapterHistory history(story.Path());
        std::vector<ChapterHistory::Version> versions;
        EXPECT_EQ(history.List(key, versions), 0);
        std::vector<std::string> texts;
        for (const auto& version : versions)
            texts.push_back(std::to_string(version.number) + ":" + version.text
                + (version.removed ? "(removed)" : ""));
        return texts;
    }

    // Every record of a closed Berkeley DB file.
    static std::map<std::string, std::string> Records(const std::string& path)
    {
        std::map<std::string, std::string> records;
        // With this flag Berkeley DB reports failures as return codes instead of throwing, which
        // the comparisons with 0 below depend on.
        Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
        // Read-only and without DB_CREATE, so looking at a file can neither change nor create it.
        // A failed open gives an empty map.
        if (db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0) != 0)
            return records;
        Dbc* cursor = nullptr;
        db.cursor(nullptr, &cursor, 0);
        Dbt key;
        Dbt value;
        // DB_NEXT on a fresh cursor starts at the first record. The memory behind both Dbts
        // belongs to the library and is reused by the next get, so the bytes are copied into
        // strings by length, which also keeps embedded zeros.
        while (cursor->get(&key, &value, DB_NEXT) == 0)
            records[std::string(static_cast<char*>(key.get_data()), key.get_size())]
                = std::string(static_cast<char*>(value.get_data()), value.get_size());
        // The cursor has to be closed before its database handle.
        cursor->close();
        db.close(0);
        return records;
    }
};

TEST_F(ChapterHistoryTest, EachChangingSaveKeepsTheTextItReplaces)
{
    const std::string key = Key(0, 1);
    bool kept = false;
    // The five saves replace, in turn, nothing, "一", "二" (unchanged), "二" and the empty text. Only
    // the second and fourth replace a differing, non-empty text, hence versions 1 and 2.
    for (const char* text : { "一", "二", "二", "", "三" }) {
        ASSERT_EQ(ChapterHistory::SaveChapterText(story, key, G(text), &kept), 0);
        // True also for the saves that produce no version: the flag says that nothing was lost,
        // not that a version was added.
        EXPECT_TRUE(kept);
    }
    // "二" saved twice is one version; the empty text is no version worth keeping.
    EXPECT_EQ(Texts(key), (std::vector<std::string> { "1:" + G("一"), "2:" + G("二") }));
    std::string current;
    story.LoadChapterText(key, current);
    EXPECT_EQ(current, G("三"));
    EXPECT_TRUE(Texts(Key(0, 2)).empty()) << "another chapter has no versions";

    ChapterHistory history(story.Path());
    ChapterHistory::Version version;
    ASSERT_EQ(history.Get(key, 2, version), 0);
    EXPECT_EQ(version.text, G("二"));
    EXPECT_NEAR(static_cast<double>(version.time), static_cast<double>(std::time(nullptr)), 60);
    // "三" is the current text and has not been replaced, so it has no number yet and 3 is unknown.
    EXPECT_EQ(history.Get(key, 3, version), -1);
}

TEST_F(ChapterHistoryTest, RestoreIsANewVersionAndMarksTheChapter)
{
    const std::string key = Key(1, 0);
    ASSERT_EQ(ChapterHistory::SaveChapterText(story, key, G("旧稿")), 0);
    ASSERT_EQ(ChapterHistory::SaveChapterText(story, key, G("新稿")), 0);
    // Cleared by hand, so that the 1 checked below can only come from Restore.
    story.Data().parts[1].chapters[0].hasText = 0;
    ASSERT_EQ(ChapterHistory::Restore(story, key, 1), 0);
    std::string current;
    story.LoadChapterText(key, current);
    EXPECT_EQ(current, G("旧稿"));
    EXPECT_EQ(story.Data().parts[1].chapters[0].hasText, 1);
    // Restoring replaced "新稿", which therefore became version 2. Version 1 stays where it was
    // although its text is current again.
    EXPECT_EQ(Texts(key), (std::vector<std::string> { "1:" + G("旧稿"), "2:" + G("新稿") }));
    EXPECT_EQ(ChapterHistory::Restore(story, key, 9), -1);
}

TEST_F(ChapterHistoryTest, KeepsTheNewestUpToTheLimitAndEveryRemovedText)
{
    const std::string key = Key(0, 0);
    ChapterHistory history(story.Path());
    // The numbers run a=1, gone=2, b=3, c=4, d=5, e=6. The newest three ordinary versions are 4, 5
    // and 6, so 1 and 3 go, while the removed text 2 is held outside the limit. Numbers are not
    // reused or shifted after pruning.
    history.SetLimit(3);
    ASSERT_EQ(history.Keep(key, "a"), 0);
    ASSERT_EQ(history.Keep(key, "gone", true), 0);
    for (const char* text : { "b", "c", "d", "e" })
        ASSERT_EQ(history.Keep(key, text), 0);
    EXPECT_EQ(Texts(key), (std::vector<std::string> { "2:gone(removed)", "4:c", "5:d", "6:e" }));

    // A key that extends another key keeps its own versions.
    ASSERT_EQ(history.Keep(key + "x", "other"), 0);
    // Still three ordinary versions and one removed, so the longer key was neither listed under
    // the shorter one nor counted against its limit.
    EXPECT_EQ(Texts(key).size(), 4u);
    EXPECT_EQ(Texts(key + "x"), (std::vector<std::string> { "1:other" }));
}

TEST_F(ChapterHistoryTest, RemovedChapterKeepsItsLastText)
{
    StoreText(0, 2, G("最后的文字"));
    ASSERT_EQ(ChapterHistory::KeepRemoved(story, Key(0, 2)), 0);
    EXPECT_EQ(
        Texts(Key(0, 2)), (std::vector<std::string> { "1:" + G("最后的文字") + "(removed)" }));
    EXPECT_EQ(ChapterHistory::KeepRemoved(story, Key(0, 1)), 0) << "no text, nothing to keep";
    EXPECT_TRUE(Texts(Key(0, 1)).empty());
}

TEST_F(ChapterHistoryTest, StoryFileIsTheSameWithOrWithoutItsHistory)
{
    // The same saves in a second story, without any history.
    CStory plain;
    // Both stories need an identical data block, or the record comparison below would differ for
    // reasons unrelated to history.
    std::memcpy(&plain.Data(), &story.Data(), sizeof(StoryData));
    plain.SetPath(folder + "/plain.db");
    ASSERT_EQ(plain.SaveStory(), 0);
    for (const char* text : { "初稿", "二稿", "定稿" }) {
        ASSERT_EQ(ChapterHistory::SaveChapterText(story, Key(0, 0), G(text)), 0);
        ASSERT_EQ(plain.SaveChapterText(Key(0, 0), G(text)), 0);
    }
    ReopenDevice();
    ASSERT_TRUE(fs::exists(ChapterHistory::PathOf(story.Path())));
    EXPECT_FALSE(fs::exists(ChapterHistory::PathOf(plain.Path())));
    const auto records = Records(story.Path());
    EXPECT_EQ(records, Records(plain.Path()));
    EXPECT_EQ(records.size(), 3u) << "header, block and the one chapter text";

    // Reading and adding history leaves the story file's bytes alone.
    const std::string bytes = ReadFile(story.Path());
    // Three saves, of which the first replaced nothing, leave "初稿" and "二稿".
    EXPECT_EQ(Texts(Key(0, 0)).size(), 2u);
    ChapterHistory(story.Path()).Keep(Key(0, 1), "x");
    ReopenDevice();
    EXPECT_EQ(ReadFile(story.Path()), bytes);

    // Without its history file the story opens and saves as before.
    fs::remove(ChapterHistory::PathOf(story.Path()));
    CStory reopened;
    ASSERT_EQ(reopened.LoadStory(story.Path()), 0);
    std::string text;
    ASSERT_EQ(reopened.LoadChapterText(Key(0, 0), text), 0);
    EXPECT_EQ(text, G("定稿"));
    EXPECT_TRUE(Texts(Key(0, 0)).empty());
    EXPECT_FALSE(fs::exists(ChapterHistory::PathOf(story.Path()))) << "listing creates nothing";
}

} // namespace

// A version whose text lies on overflow pages, one of which was zeroed, is named as damaged and
// never read: not shown, not restored, not counted against the limit, never pruned (deleting it
// would free the pages its broken chain names).
TEST_F(ChapterHistoryTest, AVersionWithAZeroedPageIsNamedButNeverReadRestoredOrCounted)
{
    const std::string key = Key(0, 1);
    std::string large;
    for (int i = 0; i < 6000; ++i)
        large += G("甲");
    // Saving three texts in a row makes the large one version 1 and "二" version 2, with "三"
    // current. The large text takes 6000 × 2 = 12000 bytes, more than one 8192-byte page.
    for (const std::string& text : { large, G("二"), G("三") })
        ASSERT_EQ(ChapterHistory::SaveChapterText(story, key, text), 0);
    // The history file must be closed before it is edited, so that the versions are later read
    // from the altered file.
    ASSERT_EQ(ChapterHistory::CloseFile(story.Path()), 0);
    // Only the large text needs overflow pages: zero its first one.
    const std::string path = ChapterHistory::PathOf(story.Path());
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string page(8192, '\0');
    std::streamoff at = 0;
    // The scan starts at the second page because the first holds the database's metadata. Byte 25
    // of a page is its type, and 7 marks an overflow page. Breaking out skips the increment, so
    // the offset still points at the page found.
    for (at = 8192; file.seekg(at) && file.read(page.data(), page.size()); at += 8192)
        if (page[25] == 7)
            break;
    ASSERT_EQ(page[25], 7) << "no overflow page";
    file.clear();
    file.seekp(at);
    file.write(std::string(8192, '\0').data(), 8192);
    file.close();

    ChapterHistory history(story.Path());
    std::vector<ChapterHistory::Version> versions;
    ASSERT_EQ(history.List(key, versions), 0);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_TRUE(versions[0].damaged);
    // A damaged version keeps its number, which lets the caller name it, but text and time stay at
    // their empty values.
    EXPECT_EQ(versions[0].number, 1u);
    EXPECT_TRUE(versions[0].text.empty());
    EXPECT_EQ(versions[0].time, 0);
    EXPECT_FALSE(versions[1].damaged);
    EXPECT_EQ(versions[1].text, G("二"));

    ChapterHistory::Version version;
    // A distinct code, so callers can tell a damaged version from an unknown number, which gives
    // -1.
    EXPECT_EQ(history.Get(key, 1, version), ChapterHistory::kDamaged);
    EXPECT_TRUE(version.text.empty());
    EXPECT_EQ(ChapterHistory::Restore(story, key, 1), ChapterHistory::kDamaged);
    std::string current;
    story.LoadChapterText(key, current);
    EXPECT_EQ(current, G("三"));

    history.SetLimit(1);
    // "四" becomes version 3. With a limit of 1 the intact version 2 is pruned, while damaged
    // version 1 does not count and remains, leaving two entries.
    ASSERT_EQ(history.Keep(key, G("四")), 0);
    // The vector still holds the two earlier entries; the size checked next shows that List
    // replaces its contents rather than appending.
    ASSERT_EQ(history.List(key, versions), 0);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_TRUE(versions[0].damaged) << "the damaged version stays";
    EXPECT_EQ(versions[1].number, 3u);
    EXPECT_EQ(versions[1].text, G("四"));
}
