/*
 * Checks that a backup is a complete, loadable copy of a story file, that old copies are pruned
 * without touching other files, and that files holding no story are refused. Most tests save a
 * story through the fixture, call Make with a fixed time so that the file name is known, and then
 * inspect the folder. Verify is also tried alone on small Berkeley DB files built by hand, each
 * wrong in its own way.
 */
#include <cstdlib>
#include <cstring>

#include <db_cxx.h>

#include <gtest/gtest.h>

#include "panel/core/storybackup.h"
#include "story/story.h"
#include "tests/common/casename.h"
#include "tests/panel/core/storyfolder.h"

namespace fs = std::filesystem;

namespace {

class StoryBackupTest : public StoryFolderTest {
protected:
    std::string backups() const { return folder + "/home/backups"; }
    // 2026-03-04 05:06:07 local time plus seconds.
    static std::time_t At(int seconds)
    {
        // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026. mktime carries
        // seconds past 59 into the minutes, and tm_isdst = -1 lets it work out daylight saving
        // itself.
        std::tm local {};
        local.tm_year = 126;
        local.tm_mon = 2;
        local.tm_mday = 4;
        local.tm_hour = 5;
        local.tm_min = 6;
        local.tm_sec = 7 + seconds;
        local.tm_isdst = -1;
        return std::mktime(&local);
    }
};

TEST_F(StoryBackupTest, CopyIsAVerifiedStoryWithItsTexts)
{
    StoreText(1, 2, G("备份里的文字"));
    std::string made;
    std::string error;
    ASSERT_EQ(StoryBackup::Make(story.Path(), backups(), 10, made, error, At(0)), 0) << error;
    EXPECT_EQ(made, backups() + "/story-20260304-050607.db");
    EXPECT_EQ(StoryBackup::Verify(made, error), 0) << error;
    // A separate program must accept the file as well, so the result does not rest on Verify
    // alone. The quotes keep the shell from splitting the path.
    EXPECT_EQ(std::system(("'" VELMORA_DB_VERIFY "' -q '" + made + "'").c_str()), 0);
    EXPECT_EQ(fs::directory_iterator(backups())->path(), made) << "no temporary file is left";

    CStory copy;
    ASSERT_EQ(copy.LoadStory(made), 0);
    EXPECT_EQ(std::memcmp(&copy.Data(), &story.Data(), sizeof(StoryData)), 0);
    std::string text;
    ASSERT_EQ(copy.LoadChapterText(Key(1, 2), text), 0);
    EXPECT_EQ(text, G("备份里的文字"));
}

TEST_F(StoryBackupTest, ARecordBeyondTheChapterLimitIsNotCopied)
{
    // The text is stored before the limit is lowered, so it is the backup, not the save, that
    // meets 600 bytes under a limit of 500.
    StoreText(1, 2, std::string(600, 'a'));
    ::setenv("VELMORA_CHAPTER_LIMIT", "500", 1);
    std::string made;
    std::string error;
    EXPECT_EQ(StoryBackup::Make(story.Path(), backups(), 10, made, error, At(0)), -1);
    ::unsetenv("VELMORA_CHAPTER_LIMIT");
    EXPECT_NE(error.find("章节“" + GbkCodec::toUtf8(Key(1, 2)) + "”的正文超过了 500 字节 的上限"),
        std::string::npos)
        << error;
    // The folder may be absent or empty; either way no partial copy remains.
    EXPECT_FALSE(fs::exists(backups()) && !fs::is_empty(backups())) << "no copy is left";
    // With the limit lifted the same story is copied, which shows that the limit alone caused the
    // refusal.
    ASSERT_EQ(StoryBackup::Make(story.Path(), backups(), 10, made, error, At(1)), 0) << error;
}

TEST_F(StoryBackupTest, KeepsTheNewestAndNeverReplacesOrFollowsAName)
{
    std::string made;
    std::string error;
    fs::create_directories(backups());
    // A link planted where the second backup would go: the backup takes another name.
    const std::string victim = folder + "/victim";
    WriteFile(victim, "keep me");
    fs::create_symlink(victim, backups() + "/story-20260304-050608.db");
    // Four backups with room for three: 050607, 050608-2 (the link holds the plain name), 050609
    // and 050610. The last one pushes out 050607, and List returns the rest oldest first.
    for (int second = 0; second < 4; ++second)
        ASSERT_EQ(StoryBackup::Make(story.Path(), backups(), 3, made, error, At(second)), 0)
            << error;
    EXPECT_EQ(ReadFile(victim), "keep me");
    const std::vector<std::string> kept = StoryBackup::List(backups(), story.Path());
    std::vector<std::string> names;
    for (const std::string& path : kept)
        names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names,
        (std::vector<std::string> { "story-20260304-050608-2.db", "story-20260304-050609.db",
            "story-20260304-050610.db" }));
    // The link has a backup's name but is neither listed nor counted towards the three, so pruning
    // must not delete it.
    EXPECT_TRUE(fs::is_symlink(backups() + "/story-20260304-050608.db")) << "not a backup: left";

    // A second backup within one second is numbered.
    ASSERT_EQ(StoryBackup::Make(story.Path(), backups(), 10, made, error, At(3)), 0);
    EXPECT_EQ(fs::path(made).filename(), "story-20260304-050610-2.db");
}

TEST_F(StoryBackupTest, RefusesWhatIsNoStory)
{
    const std::string other = folder + "/other.db";
    WriteFile(other, "not a database");
    std::string made;
    std::string error;
    EXPECT_EQ(StoryBackup::Make(other, backups(), 10, made, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(made.empty());
    // Make creates the folder even when it then refuses the file: is_empty would throw on a
    // missing path, and the junk file below is written into it.
    EXPECT_TRUE(fs::is_empty(backups())) << "nothing left behind";
    WriteFile(backups() + "/x.db", "junk");
    EXPECT_EQ(StoryBackup::Verify(backups() + "/x.db", error), -1);
}

// Berkeley DB files that verify but hold no story are no backup.
TEST_F(StoryBackupTest, VerifyRefusesADatabaseThatHoldsNoStory)
{
    // The + 1 keeps the terminating zero as part of the identity; the header is then filled with
    // zeros up to 128 bytes.
    const std::string identity(CStory::kIdentity, std::strlen(CStory::kIdentity) + 1);
    const std::string header = identity + std::string(128 - identity.size(), '\0');
    struct Row {
        const char* what;
        DBTYPE type;
        std::string key;
        std::string value;
    };
    // Each row fails for its own reason: the key, the identity text, the length or the database
    // type. The foreign header is 13 + 115 = 128 bytes, as long as a real one, so only its text
    // can give it away.
    const Row rows[] = {
        { "no header record", DB_BTREE, "main story info", std::string(300, 'x') },
        { "another program's header", DB_BTREE, CStory::kHeaderKey,
            "Other program" + std::string(115, '\0') },
        { "the identity alone, cut short", DB_BTREE, CStory::kHeaderKey, identity },
        { "a story header in a hash file", DB_HASH, CStory::kHeaderKey, header },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder + "/" + CaseName(row.what) + ".db";
        {
            // Without exceptions, errors come back as return codes that the assertions can check.
            // The file is closed before the verifier and Verify open it.
            Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
            ASSERT_EQ(db.open(nullptr, path.c_str(), nullptr, row.type, DB_CREATE, 0600), 0);
            Dbt key(const_cast<char*>(row.key.data()), static_cast<u_int32_t>(row.key.size()));
            Dbt value(
                const_cast<char*>(row.value.data()), static_cast<u_int32_t>(row.value.size()));
            ASSERT_EQ(db.put(nullptr, &key, &value, 0), 0);
            ASSERT_EQ(db.close(0), 0);
        }
        // The file is sound as a database, so the refusal below must come from what it holds or
        // from its type.
        ASSERT_EQ(std::system(("'" VELMORA_DB_VERIFY "' -q '" + path + "'").c_str()), 0);
        std::string error;
        EXPECT_EQ(StoryBackup::Verify(path, error), -1);
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // The same header in a B-tree is a story's.
    const std::string path = folder + "/header.db";
    {
        Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
        ASSERT_EQ(db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0600), 0);
        Dbt key(const_cast<char*>(CStory::kHeaderKey),
            static_cast<u_int32_t>(std::strlen(CStory::kHeaderKey)));
        Dbt value(const_cast<char*>(header.data()), static_cast<u_int32_t>(header.size()));
        ASSERT_EQ(db.put(nullptr, &key, &value, 0), 0);
        ASSERT_EQ(db.close(0), 0);
    }
    std::string error;
    // A header record is enough for Verify; no chapter has to be present.
    EXPECT_EQ(StoryBackup::Verify(path, error), 0) << error;
}

TEST(StoryBackupFolder, FollowsTheUserFolder)
{
    // The value is copied before setenv, which may invalidate the pointer getenv returned;
    // afterwards the pointer serves only to tell whether the variable was set.
    const char* saved = std::getenv("VELMORA_HOME");
    const std::string restore = saved ? saved : "";
    setenv("VELMORA_HOME", "/tmp/vh", 1);
    EXPECT_EQ(StoryBackup::DefaultFolder(), "/tmp/vh/backups");
    if (saved)
        setenv("VELMORA_HOME", restore.c_str(), 1);
    else
        unsetenv("VELMORA_HOME");
    EXPECT_EQ(StoryBackup::StoryName("/a/b/长河.db"), "长河");
}

} // namespace
