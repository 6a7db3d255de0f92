/*
 * Exercises StorySession: saving, opening, closing and exporting a story, and what stays in memory
 * when one of these fails. A plain session writes before it returns. One built with true leaves
 * its writes to a worker, so a test calls saveSoon or storeChapterText, then finishSaves to wait,
 * then collect to get the results. What reached the file is checked through a separate CStory,
 * apart from the session's memory. CloseFiles between a writer and the next session stands for a
 * restart of the program.
 */
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/storysession.h"
#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"
#include "tests/panel/core/storyfiles.h"

namespace fs = std::filesystem;
using Status = SessionResult::Status;
using Subject = SessionResult::Subject;
using Kept = SessionResult::Kept;

namespace {

// Answers the save dialog with a fixed choice ("" cancels) and counts the questions.
struct FileDialog {
    std::string answer;
    int asked = 0;
    std::string suggested;

    StorySession::AskFileName ask()
    {
        // The callback keeps a pointer to this dialog, so the dialog must outlive its use, and a
        // later change of answer also changes what an earlier callback returns.
        return [this](const std::string& name, std::string& path) {
            ++asked;
            suggested = name;
            path = answer;
            return !answer.empty();
        };
    }
};

class StorySessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
    }
    // The files of this test close before their folder goes.
    void TearDown() override { CloseFiles(); }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // A new story of 2 parts of 2 chapters titled 山河, not saved yet.
    void newStory(StorySession& session)
    {
        NewStoryAnswers answers;
        answers.title = G("山河");
        answers.parts = 2;
        answers.chaptersPerPart = 2;
        auto block = EmptyBlock();
        NewStoryBuilder::Build(answers, *block);
        // clear also drops the file path, so a test sets its path after newStory, not before.
        // Putting in the block is what makes the session dirty: after clear alone it has neither
        // content nor changes.
        session.clear();
        session.replaceBlock(*block);
    }

    std::string storedText(const std::string& path, int part, int chapter)
    {
        // A reader of its own sees only what the file holds; a text still waiting in the session's
        // memory would not show up here.
        CStory reader;
        EXPECT_EQ(0, reader.LoadStory(path));
        std::string text;
        reader.LoadChapterText(reader.Data().parts[part].chapters[chapter].key.str(), text);
        return text;
    }

    TempDir m_dir;
    std::string folder;
};

} // namespace

TEST_F(StorySessionTest, AStoryWithoutTitleOrFileIsNotSavedAndAsksNothing)
{
    StorySession session;
    FileDialog dialog;
    // The dialog would name a file if it were asked, so asked staying at 0 shows that save gives
    // up before the question when there is neither title nor file.
    dialog.answer = file("never.db");
    const SessionResult result = session.save(dialog.ask());
    EXPECT_EQ(Status::NoFile, result.status);
    EXPECT_EQ(0, dialog.asked);
    EXPECT_FALSE(fs::exists(file("never.db")));
    EXPECT_TRUE(result.message().empty());
}

TEST_F(StorySessionTest, TheFirstSaveAsksForAFileUntilOneIsChosen)
{
    StorySession session;
    newStory(session);
    FileDialog dialog;
    EXPECT_EQ(Status::Cancelled, session.save(dialog.ask()).status);
    EXPECT_TRUE(session.path().empty());
    EXPECT_TRUE(session.dirty());
    EXPECT_EQ("山河.db", dialog.suggested);

    // A name without an extension gets .db added. asked counts the cancelled attempt too, so it is
    // 2 after this save and stays 2 once the session has a path.
    dialog.answer = file("notes");
    const SessionResult result = session.save(dialog.ask());
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(2, dialog.asked);
    EXPECT_EQ(file("notes.db"), session.path());
    EXPECT_EQ(file("notes.db"), result.file);
    EXPECT_FALSE(session.dirty());
    // Later saves go to that file without asking.
    EXPECT_TRUE(session.save(dialog.ask()).ok());
    EXPECT_EQ(2, dialog.asked);
}

// The reason comes from the failed operation itself: the folder that is not there.
TEST_F(StorySessionTest, AFailedSaveSaysWhyKeepsEverythingAndTheNextSaveWritesIt)
{
    StorySession session;
    newStory(session);
    const std::string later = file("later");
    // A folder that does not exist makes the writes fail even for root, which would ignore file
    // permissions. Creating the folder later takes the cause away.
    session.story().SetPath(later + "/story.db");
    const SessionResult text = session.storeChapterText(0, 1, G("不能丢"));
    EXPECT_EQ(Status::Failed, text.status);
    EXPECT_EQ(Subject::ChapterText, text.subject);
    EXPECT_EQ(Kept::TextInMemory, text.kept);

    // With a path set there is no question to ask, hence no dialog.
    const SessionResult saved = session.save(nullptr);
    ASSERT_EQ(Status::Failed, saved.status);
    EXPECT_EQ(Subject::Story, saved.subject);
    EXPECT_EQ(Kept::StoryInMemory, saved.kept);
    EXPECT_EQ(StoryError::WriteFailed, saved.fault);
    EXPECT_EQ("保存作品失败：文件夹“" + later + "”不存在。\n作品仍在内存中，下次保存时会再试。",
        saved.message());
    // The text waits in memory and is what the chapter shows.
    std::string shown;
    EXPECT_TRUE(session.chapterText(0, 1, shown).ok());
    EXPECT_EQ(G("不能丢"), shown);
    EXPECT_TRUE(session.dirty());

    fs::create_directory(later);
    ASSERT_TRUE(session.save(nullptr).ok());
    EXPECT_FALSE(session.dirty());
    EXPECT_FALSE(session.hasPendingTexts());
    EXPECT_EQ(G("不能丢"), storedText(later + "/story.db", 0, 1));
}

TEST_F(StorySessionTest, TextsTypedBeforeTheStoryHasAFileAreWrittenByItsFirstSave)
{
    StorySession session;
    newStory(session);
    // Having no file is reported as NoFile, not as a failure, yet hasText is set at once. The
    // first save then has to write both the block and the waiting text.
    const SessionResult kept = session.storeChapterText(1, 0, G("草稿"));
    EXPECT_EQ(Status::NoFile, kept.status);
    EXPECT_EQ(Kept::TextInMemory, kept.kept);
    EXPECT_EQ(1, session.data().parts[1].chapters[0].hasText);
    EXPECT_TRUE(session.hasContent());

    FileDialog dialog;
    dialog.answer = file("late.db");
    ASSERT_TRUE(session.save(dialog.ask()).ok());
    EXPECT_EQ(G("草稿"), storedText(file("late.db"), 1, 0));
    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("late.db")));
    EXPECT_EQ(1, reader.Data().parts[1].chapters[0].hasText);
}

TEST_F(StorySessionTest, OpeningKeepsTheCurrentStoryUnlessTheNewOneLoads)
{
    StorySession session;
    newStory(session);
    session.story().SetPath(file("current.db"));
    ASSERT_TRUE(session.save(nullptr).ok());
    session.storeChapterText(0, 0, G("第一章"));

    // Neither failed open may touch the current story; its path and title are checked after both.
    const SessionResult missing = session.open(file("missing.db"));
    EXPECT_EQ(Status::Missing, missing.status);
    EXPECT_EQ(Kept::CurrentStory, missing.kept);
    EXPECT_EQ("无法打开数据库，可能数据库文件不存在", missing.message());
    EXPECT_FALSE(fs::exists(file("missing.db")));

    std::ofstream(file("junk.db")) << "this is not a story";
    const SessionResult junk = session.open(file("junk.db"));
    EXPECT_EQ(Status::NotAStory, junk.status);
    // The Part's words first, then the reason the file gave.
    EXPECT_EQ(0u, junk.message().rfind("无法打开数据库，可能数据库损坏或者不是有效的类型\n", 0))
        << junk.message();
    EXPECT_NE(std::string::npos, junk.message().find("不是有效的故事文件")) << junk.message();
    EXPECT_EQ(file("current.db"), session.path());
    EXPECT_EQ(G("山河"), session.data().title.str());

    // A story replaces it whole: block, file and the texts kept for the old one.
    StorySession other;
    newStory(other);
    other.data().title.assign(G("江湖"));
    other.story().SetPath(file("other.db"));
    ASSERT_TRUE(other.save(nullptr).ok());
    // Pointing the path at a missing folder makes the store fail, which leaves the text waiting in
    // memory. Opening the other story must drop it, or a later save could write it into the wrong
    // file.
    session.story().SetPath(folder + "/gone/current.db");
    session.storeChapterText(0, 1, G("留在内存"));
    ASSERT_TRUE(session.hasPendingTexts());
    ASSERT_TRUE(session.open(file("other.db")).ok());
    EXPECT_EQ(file("other.db"), session.path());
    EXPECT_EQ(G("江湖"), session.data().title.str());
    EXPECT_FALSE(session.hasPendingTexts());
    EXPECT_FALSE(session.dirty());
}

TEST_F(StorySessionTest, ClosingWritesOnlyWhatChanged)
{
    {
        StorySession session;
        newStory(session);
        session.story().SetPath(file("close.db"));
        ASSERT_TRUE(session.save(nullptr).ok());
    }
    CloseFiles();
    StorySession session;
    ASSERT_TRUE(session.open(file("close.db")).ok());
    struct stat before;
    // Taken after opening and compared to the nanosecond, so that a write by close would show even
    // within the same second.
    ASSERT_EQ(0, ::stat(file("close.db").c_str(), &before));
    FileDialog dialog;
    EXPECT_TRUE(session.close(dialog.ask()).ok());
    struct stat after;
    ASSERT_EQ(0, ::stat(file("close.db").c_str(), &after));
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // Closed, the file is plain again: no journal beside it.
    EXPECT_FALSE(fs::exists(file("close.db") + ".journal"));

    // The edit goes straight into the block, so markChanged has to tell the session that close has
    // something to write.
    session.data().parts[0].text.assign(G("序"));
    session.markChanged();
    EXPECT_TRUE(session.close(dialog.ask()).ok());
    EXPECT_FALSE(session.dirty());
    EXPECT_FALSE(fs::exists(file("close.db") + ".journal"));
    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("close.db")));
    EXPECT_EQ(G("序"), reader.Data().parts[0].text.str());
    EXPECT_EQ(0, dialog.asked);
}

TEST_F(StorySessionTest, ANewStoryHasNoFileUntilItsFirstSave)
{
    StorySession session;
    // newStory must forget this path, or the first save of the new story would go to before.db.
    session.story().SetPath(file("before.db"));
    newStory(session);
    EXPECT_TRUE(session.path().empty());
    EXPECT_TRUE(session.dirty());
    session.clear();
    EXPECT_FALSE(session.dirty());
    EXPECT_FALSE(session.hasContent());
}

TEST_F(StorySessionTest, ExportWritesTheTextsKeptInMemoryAndCountsWhatFailed)
{
    StorySession session;
    newStory(session);
    session.storeChapterText(0, 0, G("开篇"));
    session.story().SetPath(file("export.db"));
    ASSERT_TRUE(session.save(nullptr).ok());
    // The path leads nowhere only for this one store, so 尾声 stays in memory while 开篇 is in the
    // file. The export has to join both sources: 2 expected and 2 written, of four chapters. File
    // names count from 1, so chapter (1, 1) becomes 第2部第2章.txt.
    session.story().SetPath(folder + "/gone/export.db");
    session.storeChapterText(1, 1, G("尾声"));
    session.story().SetPath(file("export.db"));

    fs::create_directory(file("out"));
    const SessionResult exported = session.exportChapters(file("out"));
    EXPECT_TRUE(exported.ok()) << exported.message();
    EXPECT_EQ(2, exported.expected);
    EXPECT_EQ(2, exported.written);
    EXPECT_EQ(G("尾声"), ReadTextFile(file("out") + "/第2部第2章.txt"));

    // Both chapters with text are named in the message; the two without text are not counted.
    const SessionResult nowhere = session.exportChapters(file("no/such/folder"));
    EXPECT_EQ(Status::Failed, nowhere.status);
    EXPECT_EQ(Subject::Export, nowhere.subject);
    EXPECT_EQ("有2个章节无法写入文件：第1部第1章、第2部第2章\n请检查目录“" + file("no/such/folder")
            + "”是否存在并且可以写入",
        nowhere.message());
}

namespace {

// Holds the worker inside the checkpoint until released.
class CheckpointGate {
public:
    StorySaver::MakeWhole hook()
    {
        // The hook takes the place of the step that makes the file whole. It counts the entry,
        // wakes waitEntered, waits for open, then returns 0 for success. The wait releases the
        // mutex, so open and passed can get in meanwhile. The hook points at the gate, so the
        // tests declare the gate before the session, which is then destroyed first.
        return [this](const std::string&, StoryError&) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            ++m_passed;
            return 0;
        };
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Because the count is tested under the mutex, this returns at once if the worker got
        // there first.
        m_changed.wait(lock, [this] { return m_entered > 0; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The gate stays open for good, so later saves pass straight through.
        m_open = true;
        m_changed.notify_all();
    }
    int passed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    int m_passed = 0;
    bool m_open = false;
};

} // namespace

// The worker writes the block as it was when the save was asked for; edits made meanwhile wait
// for the next save.
TEST_F(StorySessionTest, ABackgroundSaveWritesTheSnapshotAndSaysWhenTheFileIsWhole)
{
    StorySession session(true);
    newStory(session);
    session.story().SetPath(file("worker.db"));
    session.data().parts[0].text.assign(G("快照"));
    // The save takes the block as it is at this call, so 之后 must not reach the file. The chapter
    // text stored next does reach it, but together with the snapshot, not with the edited block.
    // Until it is written, chapterText has to answer from memory.
    EXPECT_EQ(Status::Saving, session.saveSoon(nullptr).status);
    session.data().parts[0].text.assign(G("之后"));
    EXPECT_EQ(Status::Saving, session.storeChapterText(0, 0, G("正文")).status);
    std::string shown;
    session.chapterText(0, 0, shown);
    EXPECT_EQ(G("正文"), shown);

    session.finishSaves();
    EXPECT_FALSE(session.saving());
    const std::vector<SessionResult> finished = session.collect();
    ASSERT_FALSE(finished.empty());
    for (const SessionResult& result : finished)
        EXPECT_TRUE(result.ok()) << result.message();
    // The last result reports the checkpoint, marked by whole; a result without it reports a
    // write.
    EXPECT_TRUE(finished.back().whole);
    EXPECT_FALSE(session.hasPendingTexts());

    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("worker.db")));
    EXPECT_EQ(G("快照"), reader.Data().parts[0].text.str());
    EXPECT_EQ(G("正文"), storedText(file("worker.db"), 0, 0));
}

TEST_F(StorySessionTest, ABlockWaitingBehindAnotherWriteGivesWayToTheNewest)
{
    CheckpointGate gate;
    StorySession session(true);
    session.setMakeWhole(gate.hook());
    newStory(session);
    session.story().SetPath(file("burst.db"));
    // This save has written its block by the time it reaches the gate. 一, 二 and 三 then queue
    // behind it, and each takes the place of the one still waiting, so two blocks are written in
    // all: the first and 三.
    session.saveSoon(nullptr);
    gate.waitEntered();
    for (const char* title : { "一", "二", "三" }) {
        session.data().title.assign(G(title));
        session.saveSoon(nullptr);
    }
    gate.open();
    session.finishSaves();

    // Results with whole set belong to the checkpoint, so they are left out of the count.
    int blocks = 0;
    for (const SessionResult& result : session.collect())
        blocks += result.ok() && !result.whole && result.subject == Subject::Story ? 1 : 0;
    EXPECT_EQ(2, blocks);
    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("burst.db")));
    EXPECT_EQ(G("三"), reader.Data().title.str());
}

// Quitting waits for the save that runs, checkpoint included, and then writes nothing more.
TEST_F(StorySessionTest, ClosingWaitsForARunningSave)
{
    CheckpointGate gate;
    StorySession session(true);
    session.setMakeWhole(gate.hook());
    newStory(session);
    session.story().SetPath(file("quit.db"));
    session.saveSoon(nullptr);
    gate.waitEntered();
    // close has to block for these 100 ms. passed() at 1 right after it shows that it waited for
    // the checkpoint and ran no second one. Between here and join only EXPECT is used: an ASSERT
    // would return with the thread still joinable, and its destructor would end the program.
    std::thread release([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.open();
    });
    EXPECT_TRUE(session.close(nullptr).ok());
    EXPECT_EQ(1, gate.passed());
    EXPECT_FALSE(session.saving());
    release.join();
}

TEST_F(StorySessionTest, AFailedBackgroundSaveKeepsTheStoryChanged)
{
    StorySession session(true);
    newStory(session);
    session.story().SetPath(folder + "/gone/story.db");
    EXPECT_EQ(Status::Saving, session.saveSoon(nullptr).status);
    // Fails only if the session is dirty with no save under way; while the save runs, either
    // answer is accepted.
    EXPECT_FALSE(session.dirty() && !session.saving());
    session.finishSaves();
    const std::vector<SessionResult> finished = session.collect();
    // One result and no more: a refused write is not followed by a checkpoint report.
    ASSERT_EQ(1u, finished.size());
    EXPECT_EQ(Status::Failed, finished[0].status);
    EXPECT_EQ(Kept::StoryInMemory, finished[0].kept);
    EXPECT_NE(std::string::npos, finished[0].message().find("不存在"));
    EXPECT_TRUE(session.dirty());
}

// A story the user may only read is never written; its save goes to another file, which
// takes every chapter text along.
TEST_F(StorySessionTest, AStoryThatMayOnlyBeReadIsSavedToAnotherFile)
{
    {
        StorySession writer;
        newStory(writer);
        writer.story().SetPath(file("locked.db"));
        writer.storeChapterText(0, 1, G("旧文"));
        ASSERT_TRUE(writer.save(nullptr).ok());
    }
    CloseFiles();
    // permissions replaces the whole mode by default, so this takes the owner's write bit away
    // too.
    fs::permissions(
        file("locked.db"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat before;
    ASSERT_EQ(0, ::stat(file("locked.db").c_str(), &before));

    StorySession session(true);
    ASSERT_TRUE(session.open(file("locked.db")).ok());
    EXPECT_TRUE(session.readOnly());
    session.data().parts[1].text.assign(G("改动"));
    session.markChanged();
    session.storeChapterText(1, 1, G("新文"));
    FileDialog dialog;
    // The empty answer cancels, and both edits stay in memory. The second call returns ok rather
    // than Saving, so the copy is complete by then; it holds the old chapter text, which this test
    // does not read through the session, as well as the new one.
    EXPECT_EQ(Status::Cancelled, session.saveSoon(dialog.ask()).status);
    dialog.answer = file("copy.db");
    ASSERT_TRUE(session.saveSoon(dialog.ask()).ok());
    EXPECT_EQ(2, dialog.asked);
    EXPECT_FALSE(session.readOnly());
    EXPECT_EQ(file("copy.db"), session.path());
    EXPECT_EQ(G("旧文"), storedText(file("copy.db"), 0, 1));
    EXPECT_EQ(G("新文"), storedText(file("copy.db"), 1, 1));

    struct stat after;
    ASSERT_EQ(0, ::stat(file("locked.db").c_str(), &after));
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_size, after.st_size);
}

TEST_F(StorySessionTest, AChapterRecordThatCannotBeReadIsAnErrorNotAnEmptyText)
{
    // 24000 bytes do not fit in one page of 8192, so the record continues on overflow pages, and
    // DamageRecordHolding breaks the link to the first of them. The first 64 bytes are enough to
    // find the record.
    const std::string marker(24000, 'D');
    {
        StorySession writer;
        newStory(writer);
        writer.story().SetPath(file("damaged.db"));
        writer.storeChapterText(0, 0, marker);
        writer.storeChapterText(0, 1, G("完好"));
        ASSERT_TRUE(writer.save(nullptr).ok());
    }
    CloseFiles();
    DamageRecordHolding(file("damaged.db"), marker.substr(0, 64));

    StorySession session;
    ASSERT_TRUE(session.open(file("damaged.db")).ok());
    // A failed read must empty the caller's string, or the old content could pass for the
    // chapter's text.
    std::string text = "left over";
    const SessionResult damaged = session.chapterText(0, 0, text);
    EXPECT_EQ(Status::Failed, damaged.status);
    EXPECT_EQ(StoryError::Damaged, damaged.fault);
    EXPECT_FALSE(damaged.reason.empty());
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(session.chapterText(0, 1, text).ok());
    EXPECT_EQ(G("完好"), text);

    // The export leaves it out and says so.
    fs::create_directory(file("out"));
    const SessionResult exported = session.exportChapters(file("out"));
    EXPECT_EQ(Status::Failed, exported.status);
    EXPECT_EQ(1, exported.written);
    EXPECT_EQ(std::vector<std::string> { "第1部第1章" }, exported.unreadable);
    EXPECT_EQ("有1个章节无法写入文件：第1部第1章（文字已损坏，无法读取）", exported.message());
}

// A program killed while its worker saves leaves the last story committed before the kill,
// whole: the next opening reads one of the saves, never a mix of two.
TEST_F(StorySessionTest, AKillDuringBackgroundSavesLeavesOneWholeSave)
{
    for (int delayMs : { 50, 200, 450 }) {
        const std::string path = file("killed" + std::to_string(delayMs) + ".db");
        // The child says when its first save is in the file; the kill comes later.
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StorySession session(true);
            newStory(session);
            session.story().SetPath(path);
            // This save returns only when it is done, so the byte sent below means that the file
            // holds a whole story.
            session.save(nullptr);
            const char saved = 1;
            (void)!::write(ready[1], &saved, 1);
            // The child loops until it is killed, so it does not return into the test framework.
            // Each round gives the title and every part the same number; a file mixing two saves
            // would show different ones.
            for (int n = 1;; ++n) {
                const std::string mark = std::to_string(n);
                session.data().title.assign(mark);
                for (int p = 0; p < session.data().partCount; ++p)
                    session.data().parts[p].text.assign(mark);
                session.saveSoon(nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        char saved = 0;
        ::close(ready[1]);
        // The parent has closed its own writing end, so if the child dies early read returns 0
        // instead of waiting for ever. started is checked only after kill and waitpid, so that a
        // failed start leaves no child behind.
        const bool started = ::read(ready[0], &saved, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(0, ::kill(child, SIGKILL));
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(started) << delayMs;

        CStory reader;
        ASSERT_EQ(0, reader.LoadStory(path)) << delayMs << ": " << reader.LastError().message;
        const std::string title = reader.Data().title.str();
        for (int p = 0; p < reader.Data().partCount; ++p) {
            const std::string text = reader.Data().parts[p].text.str();
            // The first save, before any numbered one, still has the new story's empty texts.
            EXPECT_TRUE(text == title || (title == G("山河") && text.empty()))
                << delayMs << ": part " << p << " holds " << text << " under " << title;
        }
    }
}

// On read-only media the story opens without a journal; nothing of it is written, not even at
// close.
TEST_F(StorySessionTest, AStoryOnReadOnlyMediaOpensReadOnlyAndStaysUntouched)
{
    const std::string media = file("media");
    fs::create_directory(media);
    TmpfsMount mount(media, 64);
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string path = media + "/story.db";
    {
        StorySession writer;
        newStory(writer);
        writer.story().SetPath(path);
        writer.storeChapterText(0, 0, G("正文"));
        ASSERT_TRUE(writer.save(nullptr).ok());
    }
    // Linux refuses to remount a file system read-only while a file on it is open for writing.
    CloseFiles();
    ASSERT_TRUE(mount.RemountReadOnly());
    struct stat before;
    ASSERT_EQ(0, ::stat(path.c_str(), &before));
    {
        StorySession session(true);
        ASSERT_TRUE(session.open(path).ok()) << session.story().LastError().message;
        EXPECT_TRUE(session.readOnly());
        std::string text;
        EXPECT_TRUE(session.chapterText(0, 0, text).ok());
        EXPECT_EQ(G("正文"), text);
        session.data().title.assign(G("改名"));
        session.markChanged();
        FileDialog dialog;
        EXPECT_EQ(Status::Cancelled, session.saveSoon(dialog.ask()).status);
        EXPECT_EQ(1, dialog.asked);
        // The unsaved title makes close need another file as well; without an answer it is
        // cancelled and writes nothing.
        EXPECT_EQ(Status::Cancelled, session.close(dialog.ask()).status);
    }
    // Closing could itself write, so the file is compared only afterwards.
    CloseFiles();
    struct stat after;
    ASSERT_EQ(0, ::stat(path.c_str(), &after));
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_FALSE(fs::exists(path + ".journal"));
}

// Chapter keys repeat from story to story: a text stored after opening another story must
// reach that story's file with that story's block, never with the one written before.
TEST_F(StorySessionTest, ATextStoredAfterOpeningAnotherStoryKeepsThatStorysBlock)
{
    for (const char* name : { "first.db", "second.db" }) {
        StorySession writer;
        newStory(writer);
        writer.data().title.assign(name);
        writer.story().SetPath(file(name));
        ASSERT_TRUE(writer.save(nullptr).ok());
    }
    StorySession session(true);
    ASSERT_TRUE(session.open(file("first.db")).ok());
    session.storeChapterText(0, 0, G("第一本"));
    session.data().title.assign("first, edited");
    session.saveSoon(nullptr);
    session.finishSaves();
    ASSERT_TRUE(session.open(file("second.db")).ok());
    session.storeChapterText(0, 1, G("第二本"));
    session.finishSaves();
    for (const SessionResult& result : session.collect())
        EXPECT_TRUE(result.ok()) << result.message();

    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("second.db")));
    EXPECT_EQ("second.db", reader.Data().title.str());
    // Chapter (0, 0) got its text in first.db only. A 1 here, or the edited title of the first
    // story above, would mean that the worker had written the first story's block into the second
    // file.
    EXPECT_EQ(0, reader.Data().parts[0].chapters[0].hasText);
    EXPECT_EQ(1, reader.Data().parts[0].chapters[1].hasText);
    EXPECT_EQ(G("第二本"), storedText(file("second.db"), 0, 1));
}

// After finishSaves the caller may write the file itself; the worker's next write starts from
// what the file holds then.
TEST_F(StorySessionTest, AWriteOfTheCallerAfterFinishSavesIsKeptByTheNextWorkerWrite)
{
    {
        StorySession writer;
        newStory(writer);
        writer.story().SetPath(file("shared.db"));
        ASSERT_TRUE(writer.save(nullptr).ok());
    }
    StorySession session(true);
    ASSERT_TRUE(session.open(file("shared.db")).ok());
    session.storeChapterText(0, 0, G("甲"));
    session.finishSaves();
    // This goes past the session: the title is changed and saved through its CStory, at a time
    // when the worker is idle. The write of 乙 must then carry this title along, not the block the
    // worker last wrote with 甲.
    session.story().Data().title.assign("direct");
    ASSERT_EQ(0, session.story().SaveStory());
    session.storeChapterText(0, 1, G("乙"));
    session.finishSaves();

    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("shared.db")));
    EXPECT_EQ("direct", reader.Data().title.str());
    EXPECT_EQ(1, reader.Data().parts[0].chapters[1].hasText);
}

// A full disk refuses the worker's save with its reason; the story stays changed in memory, and
// once there is room again the next save writes it.
TEST_F(StorySessionTest, AFullDiskRefusesTheWorkersSaveAndLosesNothing)
{
    const std::string disk = file("disk");
    fs::create_directory(disk);
    TmpfsMount mount(disk, 120);
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    StorySession session(true);
    newStory(session);
    session.story().SetPath(disk + "/story.db");
    ASSERT_TRUE(session.save(nullptr).ok());

    // The first save went through while there was room, so the file exists and only the next write
    // meets the full disk.
    ASSERT_TRUE(mount.Fill(disk + "/filler", 2));
    session.data().title.assign(G("满了"));
    session.saveSoon(nullptr);
    session.finishSaves();
    std::vector<SessionResult> finished = session.collect();
    ASSERT_FALSE(finished.empty());
    EXPECT_EQ(Status::Failed, finished[0].status);
    EXPECT_EQ(StoryError::DiskFull, finished[0].fault) << finished[0].message();
    EXPECT_NE(std::string::npos, finished[0].message().find("磁盘空间不足"));
    EXPECT_TRUE(session.dirty());

    fs::remove(disk + "/filler");
    // Nothing is marked as changed again: the refused title is still in the block, and this save
    // has to write it.
    session.saveSoon(nullptr);
    session.finishSaves();
    for (const SessionResult& result : session.collect())
        EXPECT_TRUE(result.ok()) << result.message();
    EXPECT_FALSE(session.dirty());
    EXPECT_TRUE(session.close(nullptr).ok());
    CloseFiles();
    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(disk + "/story.db"));
    EXPECT_EQ(G("满了"), reader.Data().title.str());
}
