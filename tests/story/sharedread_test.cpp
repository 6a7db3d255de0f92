// A story another program has open for writing: a reading command reads its last whole save at
// once, leaves the writer's journal alone, and the writer saves on afterwards.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <db_cxx.h>
#include <gtest/gtest.h>

#include "framework/dbcircuit.h"
#include "framework/dbdevice.h"
#include "framework/dbopenstatus.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storycommand.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Drops the registered device and puts a new one in its place, so that the files are opened
// afresh. The old one goes first because both use the same path.
void ReopenDevice()
{
    auto& manager = Tovask::DeviceManagerHolder::Instance();
    manager.Unregister(Tovask::kDbDevicePath);
    manager.Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
}

// The writer lives in this process while the reading commands are run separately, so the two meet
// through the files alone. The steps build on one another: saves, a read between them, a read
// during a transaction, and a last save.
TEST(SharedReadTest, AReaderReadsTheLastSaveWhileAWriterHasTheStoryOpen)
{
    TempDir dir;
    const std::string path = dir.file("s.db");
    CStory writer;
    NewStoryAnswers answers;
    answers.title = G("长篇");
    answers.parts = 1;
    answers.chaptersPerPart = 2;
    NewStoryBuilder::Build(answers, writer.Data());
    // The path must be set before the first save, which has no other way to know its file.
    writer.SetPath(path);
    ASSERT_EQ(writer.SaveStory(), 0);
    const std::string key = writer.Data().parts[0].chapters[0].key.str();
    ASSERT_EQ(writer.SaveChapterText(key, G("第一稿")), 0);
    // The checks below mean something only while the writer really holds the story open.
    ASSERT_TRUE(fs::exists(path + ".journal")) << "the writer keeps the story open";

    // A steady clock is used because changes to the system time would upset the measurement.
    const auto started = std::chrono::steady_clock::now();
    const CommandResult text = RunStoryCommand(
        VELMORA_STORY_COMMAND, dir.path(), { "text", "s.db", GbkCodec::toUtf8(key) });
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, "第一稿");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3))
        << "no wait for the writer between its saves";
    const CommandResult info
        = RunStoryCommand(VELMORA_STORY_COMMAND, dir.path(), { "info", "s.db" });
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_TRUE(fs::exists(path + ".journal")) << "the reader left the writer's journal alone";

    // The writer's chapter history (in its environment) reads as well: one version, written as
    // the history writes them (key, NUL, 8-byte number; 16-byte header, text).
    {
        Tovask::DbOpenStatus status;
        // Set before the circuit is created, so that the history joins the story's environment
        // instead of opening one of its own.
        status.companionOf = path;
        int err = 0;
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kDbDevicePath, path + ".history", 0, &status, &err));
        // The cast gives null for another kind of circuit, so the pointer is tested before its
        // environment is touched.
        auto* history = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
        ASSERT_TRUE(history && history->m_pEnv) << status.detail;
        // The number 1 is stored with its highest byte first: seven zero bytes, then 1. The
        // explicit lengths keep the zeros from ending the string.
        std::string versionKey = key + std::string(1, '\0') + std::string(7, '\0') + "\x01";
        std::string value = std::string(16, '\0') + G("旧稿");
        // A Dbt points at the string's memory and does not own it, so both strings must live until
        // put returns.
        Dbt dbKey(versionKey.data(), static_cast<u_int32_t>(versionKey.size()));
        Dbt dbValue(value.data(), static_cast<u_int32_t>(value.size()));
        Tovask::DbTransaction txn(history->m_pEnv);
        ASSERT_EQ(history->m_pDb->put(txn.get(), &dbKey, &dbValue, 0), 0);
        ASSERT_EQ(txn.Commit(), 0);
        // Follows the commit, so that the finished version is in the history file before the
        // command reads it.
        ASSERT_EQ(history->Checkpoint(), 0);
    }
    const CommandResult versions = RunStoryCommand(
        VELMORA_STORY_COMMAND, dir.path(), { "history", "s.db", GbkCodec::toUtf8(key) });
    EXPECT_EQ(versions.code, 0) << versions.err;
    EXPECT_EQ(std::count(versions.out.begin(), versions.out.end(), '\n'), 1) << versions.out;

    // While the writer writes (a transaction runs), a reader waits for it and says so.
    {
        int err = 0;
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kDbDevicePath, path, 0, nullptr, &err));
        auto* db = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
        ASSERT_TRUE(db && db->m_pEnv);
        // Nothing is written in it; that it is open is what the reader has to wait for.
        auto txn = std::make_unique<Tovask::DbTransaction>(db->m_pEnv);
        // The commit runs on a second thread because this one is blocked until the command
        // returns. If the reader did not wait, it would finish within the 600 milliseconds and
        // print no notice.
        std::thread commit([&txn] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            txn->Commit();
        });
        const CommandResult waited
            = RunStoryCommand(VELMORA_STORY_COMMAND, dir.path(), { "info", "s.db" });
        // Joined before the block ends, since the thread uses the transaction by reference and a
        // std::thread destroyed unjoined ends the program.
        commit.join();
        EXPECT_EQ(waited.code, 0) << waited.err;
        EXPECT_NE(waited.err.find("等待"), std::string::npos) << waited.err;
    }

    ASSERT_EQ(writer.SaveChapterText(key, G("第二稿")), 0);
    EXPECT_EQ(RunStoryCommand(
                  VELMORA_STORY_COMMAND, dir.path(), { "text", "s.db", GbkCodec::toUtf8(key) })
                  .out,
        "第二稿");
    // Closes what the writer held open, after which the journal is expected to be gone.
    ReopenDevice();
    EXPECT_FALSE(fs::exists(path + ".journal"));
    CStory reader;
    // A new story object has to take the text from disk, so the writer's memory cannot supply the
    // answer.
    ASSERT_EQ(reader.LoadStory(path, CStory::OpenMode::ReadOnly), 0);
    std::string stored;
    ASSERT_EQ(reader.LoadChapterText(key, stored), 0);
    EXPECT_EQ(stored, G("第二稿"));
}

} // namespace
