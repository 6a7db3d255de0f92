/*
 * Exercises saving and loading a story in a Berkeley DB file: the exact records on disk, refusal
 * of unacceptable files, damage, read-only use, a killed process and a full disk. The usual path
 * is that BuildSample fills a CStory, SetPath and SaveStory put it into a file in the fixture's
 * folder, and a second CStory loads that file for a comparison of the whole data block. The record
 * helpers go round CStory to the database handle, so a test can check or plant records
 * independently of the code under test. The open files belong to a device in a process-wide
 * manager, so a test calls ReopenDevice before it treats a file as closed, for instance to verify
 * it or overwrite its bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <db_cxx.h>

#include "framework/dbcircuit.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "story/chapterlimit.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so each gets its own folder. The device
// manager is shared by the whole process, which is why TearDown has to replace the device: files
// left open would otherwise carry over into the next test.
class StoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
    }
    // Closes the files before the folder that holds them goes.
    void TearDown() override { ReopenDevice(); }

    std::string PathOf(const std::string& name) const { return folder + "/" + name; }

    // Closes every open file (checkpointing and removing their journals) and starts a new device.
    static void ReopenDevice()
    {
        auto& manager = Tovask::DeviceManagerHolder::Instance();
        manager.Unregister(Tovask::kDbDevicePath);
        // Takes the path the old device has just given up, so circuits created from here on come
        // from the new device. Handles obtained earlier must not be used after this.
        manager.Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    }

    // Fills the story's data in memory only: no path is set and nothing is saved. The dates are
    // fixed, so samples built with the same title are meant to be interchangeable between tests.
    static void BuildSample(CStory& story, const char* title)
    {
        NewStoryAnswers answers;
        answers.title = G(title);
        answers.start = Day(2013, 7, 3);
        answers.end = answers.start + 365.0;
        NewStoryBuilder::Build(answers, story.Data());
    }

    // Reads a record straight from the file's database handle; false when it is absent.
    static bool ReadRecord(const std::string& path, const std::string& key, std::string& value)
    {
        int err = 0;
        // The circuit comes from the same device that CStory uses, so the helper can look into a
        // file while a story still has it open. The unique_ptr gives the circuit back on every
        // return path.
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kDbDevicePath, path, 0, nullptr, &err));
        // A failed open gives a null or foreign circuit, and the cast turns both into null, so one
        // test covers them.
        auto* db = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
        if (!db)
            return false;
        Dbt k(const_cast<char*>(key.data()), key.size());
        Dbt v;
        // Berkeley DB allocates the value with malloc and the caller owns it, hence the free below
        // once the bytes are copied out.
        v.set_flags(DB_DBT_MALLOC);
        if (db->m_pDb->get(nullptr, &k, &v, 0) != 0)
            return false;
        value.assign(static_cast<char*>(v.get_data()), v.get_size());
        std::free(v.get_data());
        return true;
    }

    // Puts raw bytes under a key with none of CStory's checks, replacing a record that exists. A
    // failed ASSERT returns from this helper only, so the calling test runs on with the failure
    // recorded.
    static void WriteRecord(
        const std::string& path, const std::string& key, const std::string& value)
    {
        int err = 0;
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kDbDevicePath, path, 0, nullptr, &err));
        auto* db = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
        ASSERT_NE(db, nullptr);
        Dbt k(const_cast<char*>(key.data()), key.size());
        Dbt v(const_cast<char*>(value.data()), value.size());
        ASSERT_EQ(db->m_pDb->put(nullptr, &k, &v, 0), 0);
    }

    // Walks the whole file with a cursor and returns the number of records, or -1 when the file or
    // the cursor cannot be opened, so a failure cannot pass for an empty file.
    static int RecordCount(const std::string& path)
    {
        int err = 0;
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kDbDevicePath, path, 0, nullptr, &err));
        auto* db = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
        Dbc* cursor = nullptr;
        if (!db || db->m_pDb->cursor(nullptr, &cursor, 0) != 0)
            return -1;
        int count = 0;
        Dbt k, v;
        k.set_flags(DB_DBT_MALLOC);
        v.set_flags(DB_DBT_MALLOC);
        // DB_NEXT on a fresh cursor starts at the first record. Each step allocates a new key and
        // value, so both are freed before the next one.
        while (cursor->get(&k, &v, DB_NEXT) == 0) {
            std::free(k.get_data());
            std::free(v.get_data());
            ++count;
        }
        // The cursor has to be closed while the circuit that owns the database handle is still
        // alive.
        cursor->close();
        return count;
    }

    // Runs the verify tool chosen by the build and accepts only exit status 0. The single quotes
    // keep spaces in the path together, so a path must not itself contain a single quote.
    static bool Verified(const std::string& path)
    {
        const std::string command = std::string(VELMORA_DB_VERIFY) + " -q '" + path + "'";
        return std::system(command.c_str()) == 0;
    }

    TempDir m_dir;
    std::string folder;
};

TEST_F(StoryFileTest, SavedRecordsAreTheExactBytesAndLoadBack)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);
    ASSERT_EQ(story.SaveStory(), 0); // overwrites in place
    // One record for the header and one for the data block; the second save replaced both instead
    // of adding to them.
    EXPECT_EQ(RecordCount(path), 2);

    std::string header, block;
    ASSERT_TRUE(ReadRecord(path, "story db info", header));
    ASSERT_TRUE(ReadRecord(path, "main story info", block));
    std::string expectedHeader(128, '\0');
    // The lengths are given explicitly because the literals contain a zero byte: 14 characters and
    // their terminator fill bytes 0 to 14, and "1.0" with its terminator fills bytes 64 to 67. The
    // rest of the 128 bytes must be zero.
    expectedHeader.replace(0, 15, std::string("Velmora penvar\0", 15));
    expectedHeader.replace(64, 4, std::string("1.0\0", 4));
    EXPECT_EQ(header, expectedHeader);
    ASSERT_EQ(block.size(), kStoryDataSize);
    EXPECT_EQ(std::memcmp(block.data(), &story.Data(), kStoryDataSize), 0);

    CStory loaded;
    ASSERT_EQ(loaded.LoadStory(path), 0);
    EXPECT_EQ(loaded.Path(), path);
    EXPECT_EQ(std::memcmp(&loaded.Data(), &story.Data(), kStoryDataSize), 0);

    // Closed, the file is a plain B-tree file without its journal.
    ReopenDevice();
    EXPECT_FALSE(fs::exists(path + ".journal"));
    EXPECT_TRUE(Verified(path));
    ASSERT_EQ(loaded.LoadStory(path), 0);
}

TEST_F(StoryFileTest, RefusedFilesLeaveTheStoryEmpty)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);

    // One record to plant in an otherwise good file; what names the case in failure messages.
    struct Change {
        const char* what;
        std::string key;
        std::string value;
    };
    std::string header(128, '\0');
    header.replace(0, 15, std::string("Velmora penvar\0", 15));
    std::string wrongVersion = header;
    wrongVersion.replace(64, 4, std::string("1.1\0", 4));
    std::string wrongIdentity = header;
    wrongIdentity[0] = 'v';
    const std::vector<Change> changes = {
        { "version 1.1", "story db info", wrongVersion },
        { "another identity", "story db info", wrongIdentity },
        { "short header", "story db info", header.substr(0, 100) },
        { "short block", "main story info", std::string(kStoryDataSize - 1, '\0') },
        { "long block", "main story info", std::string(kStoryDataSize + 1, '\0') },
    };
    for (const Change& change : changes) {
        ASSERT_EQ(story.SaveStory(), 0);
        WriteRecord(path, change.key, change.value);
        CStory loaded;
        // The path and count are set to values a new story does not have, so the checks below
        // prove that a failed load clears the object and does not merely leave it untouched.
        loaded.SetPath("before");
        loaded.Data().roleCount = 3;
        EXPECT_EQ(loaded.LoadStory(path), -1) << change.what;
        EXPECT_TRUE(loaded.Path().empty()) << change.what;
        EXPECT_EQ(loaded.Data().roleCount, 0) << change.what;
        // The callback would accept if it were called. The failed load has emptied the title, so
        // SaveStory must return -1 before it asks for a file.
        bool asked = false;
        EXPECT_EQ(
            loaded.SaveStory([&](const std::string&, std::string&) { return asked = true; }), -1);
        EXPECT_FALSE(asked) << "an empty story without a title is never saved";
    }

    // A block whose counts run past its arrays is not one this system wrote.
    story.Data().eventCount = kMaxEvents + 1;
    // Saving does not check the counts, so the oversized one reaches the file and it is the load
    // that has to refuse it.
    ASSERT_EQ(story.SaveStory(), 0);
    CStory loaded;
    EXPECT_EQ(loaded.LoadStory(path), -1);
}

TEST_F(StoryFileTest, MissingAndForeignFilesAreRefusedWithoutCreatingAnything)
{
    CStory story;
    EXPECT_EQ(story.LoadStory(""), -1);
    EXPECT_EQ(story.LoadStory(PathOf("absent.db")), -1);
    // Opening to load must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(PathOf("absent.db")));
    std::ofstream(PathOf("notes.txt")) << "not a database\n";
    EXPECT_EQ(story.LoadStory(PathOf("notes.txt")), -1);
    // Reads the text back to show that the refused load did not turn a foreign file into a
    // database.
    std::ifstream in(PathOf("notes.txt"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a database");
}

TEST_F(StoryFileTest, AStoryWithoutAFileAsksForOne)
{
    CStory story;
    EXPECT_EQ(story.SaveStory(), -1); // no title, no path: nothing to do

    BuildSample(story, "长篇");
    std::string suggested;
    // The callback receives a suggested file name and fills in the chosen path; returning false
    // means the user cancelled. A cancelled save returns -1 and leaves the story without a path.
    EXPECT_EQ(story.SaveStory([&](const std::string& name, std::string&) {
        suggested = name;
        return false;
    }),
        -1);
    EXPECT_EQ(suggested, "长篇.db");
    EXPECT_TRUE(story.Path().empty());
    // With a title but neither a path nor a callback there is nowhere to save, so the result is -1
    // again.
    EXPECT_EQ(story.SaveStory(), -1);

    // A chosen file that cannot be made is not kept: the next save asks again.
    EXPECT_EQ(story.SaveStory([&](const std::string&, std::string& path) {
        path = PathOf("no such folder/notes.db");
        return true;
    }),
        -1);
    EXPECT_TRUE(story.Path().empty());

    const std::string chosen = PathOf("notes");
    ASSERT_EQ(story.SaveStory([&](const std::string&, std::string& path) {
        path = chosen;
        return true;
    }),
        0);
    // The path kept is the one with the extension added, not the one the callback gave.
    EXPECT_EQ(story.Path(), chosen + ".db");
    EXPECT_TRUE(fs::exists(chosen + ".db"));
}

TEST_F(StoryFileTest, SavingToAChosenExistingFileReplacesItsRecords)
{
    CStory old;
    BuildSample(old, "旧作");
    old.SetPath(PathOf("novel.db"));
    ASSERT_EQ(old.SaveStory(), 0);
    // The old file now holds three records: header, block and one chapter text.
    ASSERT_EQ(old.SaveChapterText(G("第0部第0章"), G("旧的正文")), 0);

    CStory fresh;
    BuildSample(fresh, "新作");
    ASSERT_EQ(fresh.SaveStory([&](const std::string&, std::string& path) {
        path = PathOf("novel.db");
        return true;
    }),
        0);
    std::string text;
    EXPECT_EQ(fresh.LoadChapterText(G("第0部第0章"), text), -1) << "the old story's text stayed";
    // Three records became two: choosing an existing file in the callback drops the chapter text
    // of the story that was there, while the header and block are written anew.
    EXPECT_EQ(RecordCount(fresh.Path()), 2);

    // Later saves to the story's own file keep its chapter texts.
    ASSERT_EQ(fresh.SaveChapterText(G("第0部第0章"), G("新的正文")), 0);
    ASSERT_EQ(fresh.SaveStory(), 0);
    EXPECT_EQ(fresh.LoadChapterText(G("第0部第0章"), text), 0);
    EXPECT_EQ(text, G("新的正文"));
}

// The rule looks for the first ".db" in any letter case and adds the extension unless that one
// ends the path. In "x.db.db" the first match covers characters 1 to 3 of 7, so another ".db" is
// added although the name already ends in one.
TEST(StoryFileName, DbExtensionIsAddedUnlessTheFirstDbEndsThePath)
{
    EXPECT_EQ(CStory::WithDbExtension("Story.DB"), "Story.DB");
    EXPECT_EQ(CStory::WithDbExtension("a.db"), "a.db");
    EXPECT_EQ(CStory::WithDbExtension("notes"), "notes.db");
    EXPECT_EQ(CStory::WithDbExtension("a.dbx"), "a.dbx.db");
    EXPECT_EQ(CStory::WithDbExtension("x.db.db"), "x.db.db.db");
}

TEST_F(StoryFileTest, ChapterTextsAreRecordsOfTheirOwn)
{
    CStory story;
    std::string text = "left over";
    EXPECT_EQ(story.SaveChapterText("k", "x"), -1); // no path yet
    EXPECT_EQ(story.LoadChapterText("k", text), -1);
    // A failed load clears the caller's string, so old text cannot be taken for the chapter's.
    EXPECT_TRUE(text.empty());

    BuildSample(story, "长篇");
    story.SetPath(PathOf("story.db"));
    ASSERT_EQ(story.SaveStory(), 0);
    // The body carries a line break and an embedded zero byte, which a text handled as a C string
    // would lose along with everything after it.
    const std::string body = G("第一章\r\n正文") + std::string("\0tail", 5);
    ASSERT_EQ(story.SaveChapterText(G("第0部第0章"), body), 0);
    ASSERT_EQ(story.LoadChapterText(G("第0部第0章"), text), 0);
    EXPECT_EQ(text, body);
    // An empty text is a record of its own: loading it returns 0 with an empty string, while a key
    // without a record returns -1.
    ASSERT_EQ(story.SaveChapterText("empty", ""), 0);
    EXPECT_EQ(story.LoadChapterText("empty", text), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(story.LoadChapterText("absent", text), -1);

    // Keys are cut to 62 bytes, so a text saved under 70 bytes is found under its first 62. Two
    // long keys that agree in those bytes therefore share one record.
    const std::string longKey(70, 'k');
    ASSERT_EQ(story.SaveChapterText(longKey, "long"), 0);
    EXPECT_EQ(story.LoadChapterText(longKey.substr(0, 62), text), 0);
    EXPECT_EQ(text, "long");
    // The first 62 bytes exactly, even when they end in half a character, as a key field may.
    std::string oddKey = "a";
    for (int i = 0; i < 35; ++i)
        oddKey += G("章");
    ASSERT_EQ(story.SaveChapterText(oddKey, "odd"), 0);
    EXPECT_EQ(story.LoadChapterText(oddKey.substr(0, 62), text), 0);
    EXPECT_EQ(text, "odd");
    // One byte less is a different key, which shows that the cut is at exactly 62.
    EXPECT_EQ(story.LoadChapterText(oddKey.substr(0, 61), text), -1);
    ASSERT_EQ(story.SaveChapterText(longKey, "again"), 0);
    // Header and block make two, and the chapter, "empty", the long key and the odd key make four
    // more. Saving the long key again replaced its record, so the count stays at 6.
    EXPECT_EQ(RecordCount(story.Path()), 6);
}

// A chapter record beyond the limit is damage (no chapter is that long): its length is read from
// the record's leaf and the record itself never.
TEST_F(StoryFileTest, AChapterTextBeyondTheLimitIsRefusedUnread)
{
    const std::string path = PathOf("big.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);
    const std::string key = story.Data().parts[0].chapters[0].key.str();
    // Creates the record in the ordinary way first, so that what follows replaces a valid chapter
    // text.
    ASSERT_EQ(story.SaveChapterText(key, "short"), 0);
    {
        // One byte over the limit: 64 MB is 67108864 bytes, so this is 67108865, the number the
        // message must quote. It is written past CStory, which would refuse it.
        std::string big(ChapterLimit::kBytes + 1, 'x');
        WriteRecord(path, key, big);
    }
    std::string text = "kept?";
    EXPECT_EQ(story.LoadChapterText(key, text), -1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(story.LastError().fault, StoryError::Damaged);
    EXPECT_NE(story.LastError().message.find("章节“" + U(story.Data().parts[0].chapters[0].key)
                  + "”的正文有 67108865 字节，超过了 64 MB"),
        std::string::npos)
        << story.LastError().message;

    // Nor is a text that long stored: it could never be read back.
    EXPECT_EQ(story.SaveChapterText(story.Data().parts[0].chapters[1].key.view(),
                  std::string(ChapterLimit::kBytes + 1, 'y')),
        -1);
    EXPECT_NE(story.LastError().message.find("没有保存"), std::string::npos);
}

TEST_F(StoryFileTest, AFileWrittenWithoutAnEnvironmentOpens)
{
    const std::string path = PathOf("plain.db");
    CStory original;
    BuildSample(original, "旧作");
    {
        // No environment is passed, so no journal is involved. DB_CXX_NO_EXCEPTIONS makes the
        // calls return error codes, which the assertions need, instead of throwing.
        Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
        ASSERT_EQ(db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0644), 0);
        std::string header(128, '\0');
        header.replace(0, 15, std::string("Velmora penvar\0", 15));
        header.replace(64, 4, std::string("1.0\0", 4));
        // The lengths 13 and 15 leave out the literals' terminating zero, as the keys CStory looks
        // up do not include one.
        Dbt hk(const_cast<char*>("story db info"), 13), hv(header.data(), 128);
        Dbt bk(const_cast<char*>("main story info"), 15), bv(&original.Data(), kStoryDataSize);
        ASSERT_EQ(db.put(nullptr, &hk, &hv, 0), 0);
        ASSERT_EQ(db.put(nullptr, &bk, &bv, 0), 0);
        // Closing writes the cached pages to the file, so it must come before the load below.
        db.close(0);
    }
    CStory loaded;
    ASSERT_EQ(loaded.LoadStory(path), 0);
    EXPECT_EQ(U(loaded.Data().title), "旧作");
    EXPECT_EQ(std::memcmp(&loaded.Data(), &original.Data(), kStoryDataSize), 0);
}

// A save killed at a random moment leaves the story before or after that save, never a mix.
TEST_F(StoryFileTest, ASaveKilledMidwayLeavesTheOldOrTheNewStory)
{
    CStory first, second;
    BuildSample(first, "第一稿");
    BuildSample(second, "第二稿");
    // A difference far from the title makes a half-written block visible: a new title with an old
    // chapter flag would match neither story.
    second.Data().parts[2].chapters[1000].hasText = 1;
    // The fixed seed gives the same series of delays in each run, though where in a save the kill
    // lands still depends on timing.
    std::mt19937 random(20131003);
    for (int trial = 0; trial < 5; ++trial) {
        const std::string path = PathOf("killed" + std::to_string(trial) + ".db");
        // The child reports over this pipe that its first save is done. Without that, the kill
        // could come before there is a file to load.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            first.SetPath(path);
            second.SetPath(path);
            // The child leaves through _exit on every path, so it never runs the parent's test
            // framework or exit handlers. The codes tell a failed first save from a failed report.
            if (first.SaveStory() != 0)
                _exit(2);
            if (write(ready[1], "x", 1) != 1)
                _exit(3);
            // Alternates the two stories, second first, so that the kill can land between either
            // pair of states.
            for (int save = 0; save < 100; ++save)
                (save % 2 ? first : second).SaveStory();
            _exit(0);
        }
        // The parent drops its own write end, so if the child dies early the read below returns 0
        // and fails the test instead of waiting for ever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Waits between 0 and 149 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        // SIGKILL cannot be caught, so nothing in the child gets to close or tidy the file. A
        // child that has already finished stays a zombie until waitpid, so the signal cannot reach
        // another process.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        CStory loaded;
        // This load in the parent is what has to bring the interrupted file back to a complete
        // save.
        ASSERT_EQ(loaded.LoadStory(path), 0) << "trial " << trial;
        const bool isFirst = std::memcmp(&loaded.Data(), &first.Data(), kStoryDataSize) == 0;
        const bool isSecond = std::memcmp(&loaded.Data(), &second.Data(), kStoryDataSize) == 0;
        EXPECT_TRUE(isFirst || isSecond) << "trial " << trial;
    }
    ReopenDevice();
    for (int trial = 0; trial < 5; ++trial)
        EXPECT_TRUE(Verified(PathOf("killed" + std::to_string(trial) + ".db"))) << trial;
}

} // namespace

namespace {

struct timespec ModificationTime(const std::string& path)
{
    // Zeroed first, so a failed stat yields the zero time and not garbage.
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Overwrites, in the closed file at path, the header of every page that holds marker.
int DamagePagesHolding(const std::string& path, const std::string& marker)
{
    std::string bytes = ReadTextFile(path);
    int damaged = 0;
    // Starts at the second 8192-byte page, leaving the first one intact so that the file still
    // opens. An incomplete page at the end is skipped.
    for (std::size_t page = 8192; page + 8192 <= bytes.size(); page += 8192) {
        // A page counts only if the marker stands directly after its first 26 bytes. The damage
        // covers bytes 8 to 25 (8 + 18 = 26), so the marker itself and the first 8 bytes stay as
        // they were.
        if (bytes.compare(page + 26, marker.size(), marker) == 0) {
            bytes.replace(page + 8, 18, std::string(18, '\x77'));
            ++damaged;
        }
    }
    WriteTextFile(path, bytes);
    return damaged;
}

} // namespace

TEST_F(StoryFileTest, ADamagedChapterRecordIsAnErrorNeverAnEmptyText)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);
    const std::string marker = "DAMAGE-ME";
    std::string body;
    // Ends at 22223 repeats of 9 bytes, or 200007 bytes, far more than one 8192-byte page holds,
    // so the text occupies pages of its own that can be damaged without touching other records.
    while (body.size() < 200000)
        body += marker;
    ASSERT_EQ(story.SaveChapterText(G("第0部第0章"), body), 0);
    ASSERT_EQ(story.SaveChapterText(G("第0部第1章"), G("好的正文")), 0);
    ReopenDevice();
    // A count of zero would mean nothing was damaged, and the checks below would be testing a good
    // file.
    ASSERT_GT(DamagePagesHolding(path, marker), 0);

    for (auto mode : { CStory::OpenMode::ReadOnly, CStory::OpenMode::ReadWrite }) {
        CStory loaded;
        ASSERT_EQ(loaded.LoadStory(path, mode), 0) << loaded.LastError().message;
        std::string text = "left over";
        EXPECT_EQ(loaded.LoadChapterText(G("第0部第0章"), text), -1);
        EXPECT_EQ(loaded.LastError().fault, StoryError::Damaged);
        EXPECT_NE(loaded.LastError().message.find("第0部第0章"), std::string::npos)
            << loaded.LastError().message;
        EXPECT_TRUE(text.empty());
        // The other chapters still read, and a chapter without a record is no damage.
        EXPECT_EQ(loaded.LoadChapterText(G("第0部第1章"), text), 0);
        EXPECT_EQ(text, G("好的正文"));
        EXPECT_EQ(loaded.LoadChapterText(G("第0部第2章"), text), -1);
        // Both failures return -1; the fault is what separates a chapter that was never written
        // (None) from one that cannot be read (Damaged).
        EXPECT_EQ(loaded.LastError().fault, StoryError::None);
        // The same three reads, each as one result.
        const StoryResult<std::string> damaged = loaded.ReadChapterText(G("第0部第0章"));
        ASSERT_FALSE(damaged.ok());
        EXPECT_EQ(damaged.error().fault, StoryError::Damaged);
        EXPECT_EQ(loaded.ReadChapterText(G("第0部第1章")).value(), G("好的正文"));
        // Here a missing record is a success with an empty text, unlike LoadChapterText's -1, so a
        // caller need only treat errors as errors.
        const StoryResult<std::string> never = loaded.ReadChapterText(G("第0部第2章"));
        ASSERT_TRUE(never.ok());
        EXPECT_TRUE(never.value().empty());
        // Closes the file, so the second mode opens it afresh.
        ReopenDevice();
    }
}

TEST_F(StoryFileTest, ReadingNeverWrites)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);
    ASSERT_EQ(story.SaveChapterText(G("第0部第0章"), G("正文")), 0);
    ReopenDevice();
    const std::string bytes = ReadTextFile(path);
    // File times advance in coarse steps. The pause makes sure that a later write would get a
    // different time from the one recorded next.
    usleep(20000);
    const struct timespec before = ModificationTime(path);

    // Read-only: no journal at any time; a save is refused. Read-write without an edit: closing
    // writes nothing. A file the user may only read opens read-only.
    for (int trial = 0; trial < 3; ++trial) {
        if (trial == 2) {
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }
        CStory loaded;
        // Trial 0 asks for read-only, trial 1 for read-write, and trial 2 for read-write on a file
        // whose mode was just set to 0444, which must fall back to read-only.
        const auto mode = trial == 0 ? CStory::OpenMode::ReadOnly : CStory::OpenMode::ReadWrite;
        ASSERT_EQ(loaded.LoadStory(path, mode), 0) << trial << loaded.LastError().message;
        EXPECT_EQ(loaded.IsReadOnly(), trial != 1) << trial;
        EXPECT_EQ(fs::exists(path + ".journal"), trial == 1) << trial;
        std::string text;
        EXPECT_EQ(loaded.LoadChapterText(G("第0部第0章"), text), 0);
        // In trial 2 the story is read-only and the save still returns 0: an unchanged story is a
        // success before read-only becomes a reason to refuse.
        if (trial != 0) {
            EXPECT_EQ(loaded.SaveStory(), 0) << "nothing changed: nothing to write";
        }
        if (trial != 1) {
            // Counts as an edit because the sample's roleCount is not 0; a sample without roles
            // would make the save below succeed as unchanged.
            loaded.Data().roleCount = 0;
            EXPECT_EQ(loaded.SaveStory(), -1);
            EXPECT_EQ(loaded.LastError().fault, StoryError::ReadOnly);
            EXPECT_NE(loaded.LastError().message.find("只读"), std::string::npos);
            EXPECT_EQ(loaded.SaveChapterText(G("第0部第0章"), "x"), -1);
        }
        EXPECT_EQ(loaded.CloseFile(), 0);
        ReopenDevice();
        // Compared inside EXPECT_TRUE, so a mismatch prints the trial number and not two whole
        // files.
        EXPECT_TRUE(bytes == ReadTextFile(path)) << trial;
        EXPECT_TRUE(SameTime(before, ModificationTime(path))) << trial;
        EXPECT_FALSE(fs::exists(path + ".journal")) << trial;
    }
}

TEST_F(StoryFileTest, OnlyWhatChangedIsWritten)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);
    usleep(20000);
    const struct timespec saved = ModificationTime(path);
    EXPECT_EQ(story.SaveStory(), 0);
    EXPECT_TRUE(SameTime(saved, ModificationTime(path))) << "an unchanged block was written";

    // A text for a chapter already marked leaves the block alone; an unsaved title change stays
    // out of the file.
    StoryChapter& marked = story.Data().parts[0].chapters[0];
    StoryChapter& unmarked = story.Data().parts[0].chapters[1];
    // Marked and saved first, so the text saved below finds the flag already set and has no reason
    // to write the block.
    marked.hasText = 1;
    ASSERT_EQ(story.SaveStory(), 0);
    // Changed in memory only. It acts as a tracer: the new title shows up in the file exactly when
    // the block has been written.
    story.Data().title.assign(G("新标题"));
    ASSERT_EQ(story.SaveChapterText(marked.key.view(), G("一")), 0);
    CStory onDisk;
    ASSERT_EQ(onDisk.LoadStory(path, CStory::OpenMode::ReadOnly), 0);
    EXPECT_EQ(U(onDisk.Data().title), "长篇");

    // A text for an unmarked chapter and its flag go together.
    EXPECT_EQ(unmarked.hasText, 0);
    ASSERT_EQ(story.SaveChapterText(unmarked.key.view(), G("二")), 0);
    EXPECT_EQ(unmarked.hasText, 1);
    ASSERT_EQ(onDisk.LoadStory(path, CStory::OpenMode::ReadOnly), 0);
    EXPECT_EQ(onDisk.Data().parts[0].chapters[1].hasText, 1);
    // The block is written whole together with the flag, so the title held back above has now
    // reached the file as well.
    EXPECT_EQ(std::memcmp(&onDisk.Data(), &story.Data(), kStoryDataSize), 0);
}

// Bytes this process has handed to write(2) and its kin so far.
long long BytesWritten()
{
    // Linux lists one "name: value" pair per line here, and the name read includes the colon. The
    // figure covers the whole process, so only a difference between two calls is useful; -1 means
    // the file could not be read.
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "wchar:")
            return value;
    return -1;
}

// Closing after a small save frees the file of its journal by rewriting the pages that the
// journal knows, not every page of a story of many megabytes; the file alone then opens, every
// page free of any log.
TEST_F(StoryFileTest, ClosingAfterASmallSaveWritesAboutWhatChanged)
{
    const std::string path = PathOf("story.db");
    {
        CStory story;
        BuildSample(story, "长篇");
        story.SetPath(path);
        std::vector<CStory::ChapterText> texts;
        // 40 texts of 200000 bytes, 8000000 in all, each filled with its own letter: chapter 39
        // gets 'a' + 13, which is 'n'.
        for (int c = 0; c < 40; ++c)
            texts.push_back({ story.Data().parts[0].chapters[c].key.str(),
                std::string(200000, static_cast<char>('a' + c % 26)) });
        ASSERT_EQ(story.SaveStory(), 0);
        ASSERT_EQ(story.SaveChapterTexts(texts), 0);
        ASSERT_EQ(story.CloseFile(), 0);
    }
    ReopenDevice();
    ASSERT_GT(fs::file_size(path), 24u << 20);

    // Taken only after the big file is written and closed, so that its cost is not counted.
    const long long before = BytesWritten();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    {
        CStory story;
        ASSERT_EQ(story.LoadStory(path), 0);
        ASSERT_EQ(story.SaveChapterText(
                      story.Data().parts[0].chapters[3].key.view(), std::string(10240, 'z')),
            0);
        ASSERT_EQ(story.CloseFile(), 0);
    }
    ReopenDevice();
    const long long written = BytesWritten() - before;
    // The allowance is 2097152 bytes for log and pages together. The file is over 24 MB, so
    // rewriting all of it would exceed this some twelve times.
    EXPECT_LT(written, 2ll << 20) << "a 10 KB text made the close write " << written << " bytes";

    // Every page free of any log: the first word of each page's log position is 0.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> page(8192);
    int pages = 0, logged = 0;
    while (file.read(page.data(), static_cast<std::streamsize>(page.size()))) {
        std::uint32_t logFile = 0;
        std::memcpy(&logFile, page.data(), sizeof logFile);
        ++pages;
        logged += logFile != 0;
    }
    // More than 24 MB in pages of 8192 bytes is at least 3072 pages, so this confirms that the
    // loop read the file to its end.
    EXPECT_GT(pages, 3000);
    EXPECT_EQ(logged, 0);
    EXPECT_FALSE(fs::exists(path + ".journal"));
    Db alone(nullptr, DB_CXX_NO_EXCEPTIONS);
    // Verifying uses up the handle, whatever the result, so it is neither used again nor closed.
    EXPECT_EQ(alone.verify(path.c_str(), nullptr, nullptr, 0), 0);
    CStory again;
    ASSERT_EQ(again.LoadStory(path), 0);
    std::string text;
    ASSERT_EQ(again.LoadChapterText(again.Data().parts[0].chapters[3].key.view(), text), 0);
    EXPECT_EQ(text, std::string(10240, 'z'));
    // A chapter the small save did not touch must still be complete.
    ASSERT_EQ(again.LoadChapterText(again.Data().parts[0].chapters[39].key.view(), text), 0);
    EXPECT_EQ(text, std::string(200000, 'a' + 39 % 26));
}

// The save decides from a digest of each quarter of the block whether the block must be written:
// one byte changed anywhere, also beside the quarters' edges, is saved, and only once.
TEST_F(StoryFileTest, AnyChangedByteOfTheBlockIsSavedOnce)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0);
    constexpr std::size_t kQuarter = kStoryDataSize / 4;
    // The first byte, the two bytes on either side of the first quarter's edge, the first byte of
    // the last quarter and the last byte of the block.
    for (const std::size_t offset :
        { std::size_t(0), kQuarter - 1, kQuarter, 3 * kQuarter, kStoryDataSize - 1 }) {
        usleep(20000);
        const struct timespec before = ModificationTime(path);
        // Flipping one bit changes the byte whatever it held. The changes add up over the rounds,
        // so each round starts from the block saved in the one before.
        reinterpret_cast<unsigned char*>(&story.Data())[offset] ^= 0x20;
        ASSERT_EQ(story.SaveStory(), 0) << offset;
        const struct timespec saved = ModificationTime(path);
        EXPECT_FALSE(SameTime(before, saved)) << "not written: " << offset;
        usleep(20000);
        ASSERT_EQ(story.SaveStory(), 0) << offset;
        EXPECT_TRUE(SameTime(saved, ModificationTime(path))) << "written again: " << offset;
        CStory onDisk;
        ASSERT_EQ(onDisk.LoadStory(path, CStory::OpenMode::ReadOnly), 0) << offset;
        EXPECT_EQ(std::memcmp(&onDisk.Data(), &story.Data(), kStoryDataSize), 0) << offset;
    }
}

// Once a save has returned, the file alone (what a backup or a sync folder takes) is that save:
// it verifies and loads as it, also while the story stays open.
TEST_F(StoryFileTest, ACopyOfTheFileAloneAfterEachSaveIsThatSave)
{
    const std::string path = PathOf("story.db");
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    for (int save = 0; save < 4; ++save) {
        const bool deferred = save >= 2;
        // Saves 0 and 1 leave the file whole when they return. Saves 2 and 3 put that off, and
        // MakeFileWhole has to be called before the file alone can be copied.
        story.SetCheckpointAfterSave(!deferred);
        // With the flag cleared, the text saved below has to write the flag and the text together,
        // so each round tests both kinds of write.
        story.Data().parts[0].chapters[save].hasText = 0;
        story.Data().roleCount = save;
        ASSERT_EQ(story.SaveStory(), 0);
        ASSERT_EQ(story.SaveChapterText(story.Data().parts[0].chapters[save].key.view(),
                      G("第") + std::to_string(save) + G("稿")),
            0);
        if (deferred) {
            EXPECT_TRUE(CStory::NeedsMakeFileWhole(path));
            ASSERT_EQ(CStory::MakeFileWhole(path), 0);
        }
        EXPECT_FALSE(CStory::NeedsMakeFileWhole(path));
        const std::string copy = PathOf("copy" + std::to_string(save) + ".db");
        // Copies the database file only, leaving any journal behind, as a backup of that single
        // file would.
        ASSERT_EQ(std::system(("cp '" + path + "' '" + copy + "'").c_str()), 0);
        EXPECT_TRUE(Verified(copy)) << save;
        CStory copied;
        ASSERT_EQ(copied.LoadStory(copy, CStory::OpenMode::ReadOnly), 0)
            << save << copied.LastError().message;
        EXPECT_EQ(std::memcmp(&copied.Data(), &story.Data(), kStoryDataSize), 0) << save;
        std::string text;
        ASSERT_EQ(copied.LoadChapterText(story.Data().parts[0].chapters[save].key.view(), text), 0);
        EXPECT_EQ(text, G("第") + std::to_string(save) + G("稿"));
    }
    // A copy opens for writing too, in a journal of its own.
    ReopenDevice();
    CStory copied;
    ASSERT_EQ(copied.LoadStory(PathOf("copy3.db")), 0) << copied.LastError().message;
    // The copy was taken at save 3 with roleCount 3, so 7 is a real change and the save has
    // something to write.
    copied.Data().roleCount = 7;
    EXPECT_EQ(copied.SaveStory(), 0) << copied.LastError().message;
}

// On a full disk a save is refused before it writes anything, a save that fails half-way is
// reported, and either way the file stays the last successful save, without a journal that keeps
// the space, also once space is freed.
TEST_F(StoryFileTest, AFullDiskLosesNothing)
{
    const std::string mounted = PathOf("small");
    fs::create_directory(mounted);
    TmpfsMount mount(mounted, 120);
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string path = mounted + "/story.db";
    const std::string filler = mounted + "/filler";
    CStory story;
    BuildSample(story, "长篇");
    story.SetPath(path);
    ASSERT_EQ(story.SaveStory(), 0) << story.LastError().message;
    ASSERT_EQ(story.SaveChapterText(G("第0部第0章"), G("第一稿")), 0);
    // Keeps the block of the last successful save. The story's own data is edited by the refused
    // saves below and cannot serve as the reference.
    auto last = EmptyBlock();
    std::memcpy(last.get(), &story.Data(), kStoryDataSize);

    // Reopens the device first, so it judges the file as a closed one, and then checks the
    // journal, the structure, the block and the text. Stories opened before the call should not be
    // used after it.
    auto expectLastSave = [&](const char* when) {
        ReopenDevice();
        EXPECT_FALSE(fs::exists(path + ".journal")) << when;
        EXPECT_TRUE(Verified(path)) << when;
        CStory loaded;
        ASSERT_EQ(loaded.LoadStory(path), 0) << when << loaded.LastError().message;
        EXPECT_EQ(std::memcmp(&loaded.Data(), last.get(), kStoryDataSize), 0) << when;
        std::string text;
        EXPECT_EQ(loaded.LoadChapterText(G("第0部第0章"), text), 0) << when;
        EXPECT_EQ(text, G("第一稿")) << when;
        EXPECT_EQ(loaded.Data().parts[0].chapters[1].hasText, 0) << when;
    };

    // Refused before writing: the block with 10 MB free, a 2 MB text with 1 MB free.
    ASSERT_TRUE(mount.Fill(filler, 10));
    story.Data().roleCount = 0;
    EXPECT_EQ(story.SaveStory(), -1);
    EXPECT_EQ(story.LastError().fault, StoryError::DiskFull);
    EXPECT_NE(story.LastError().message.find("磁盘空间不足"), std::string::npos);
    EXPECT_NE(story.LastError().message.find(" MB"), std::string::npos);
    // Leaves 1 MB for a text of 2 << 20 bytes, which is 2 MB.
    ASSERT_TRUE(mount.Fill(filler, 1));
    const std::string key = story.Data().parts[0].chapters[1].key.str();
    EXPECT_EQ(story.SaveChapterText(key, std::string(2 << 20, 'x')), -1);
    EXPECT_EQ(story.LastError().fault, StoryError::DiskFull);
    EXPECT_EQ(story.Data().parts[0].chapters[1].hasText, 0) << "the flag went without its text";
    // A new file the disk cannot take is not made, and the next save asks again.
    CStory other;
    BuildSample(other, "另一部");
    EXPECT_EQ(other.SaveStory([&](const std::string&, std::string& chosen) {
        chosen = mounted + "/other.db";
        return true;
    }),
        -1);
    EXPECT_EQ(other.LastError().fault, StoryError::DiskFull);
    EXPECT_FALSE(fs::exists(mounted + "/other.db"));
    EXPECT_FALSE(fs::exists(mounted + "/other.db.journal"));
    EXPECT_TRUE(other.Path().empty());
    expectLastSave("refused saves");

    // A write that fails half-way (the file size limit stands in for the disk running out while
    // the log is written): reported, and the file is the last save.
    ::unlink(filler.c_str());
    // Closes the parent's files before the fork, so the child opens the story itself and shares no
    // open handles with the parent.
    ReopenDevice();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding the size limit raises this signal, which would end the process. Ignored, it
        // lets the write fail with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        CStory failing;
        if (failing.LoadStory(path) != 0)
            _exit(2);
        // 4 << 20 is 4 MB for any one file. It is set after the load, so opening is unaffected,
        // and in the child, so the parent can still write larger files.
        const rlimit limit { 4 << 20, 4 << 20 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        failing.Data().roleCount = 0;
        if (failing.SaveStory() == 0)
            _exit(3);
        // Recorded at once, because the text save below may replace the last error.
        const bool reported = failing.LastError().fault == StoryError::WriteFailed
            && !failing.LastError().message.empty();
        const std::string key1 = failing.Data().parts[0].chapters[1].key.str();
        // 6 MB of text cannot fit under the 4 MB limit, so this must fail as well.
        if (failing.SaveChapterText(key1, std::string(6 << 20, 'y')) == 0)
            _exit(4);
        // Exit codes: 2 for a failed load, 3 and 4 for a block or text save that wrongly
        // succeeded, 5 for an unreported error or a flag set without its text, and 0 when all went
        // as expected.
        _exit(reported && failing.Data().parts[0].chapters[1].hasText == 0 ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Rules out a child ended by a signal, for which the exit status below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectLastSave("failed saves");

    // With room again, saving works.
    CStory again;
    ASSERT_EQ(again.LoadStory(path), 0);
    again.Data().roleCount = 0;
    EXPECT_EQ(again.SaveStory(), 0) << again.LastError().message;
}
