#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <db_cxx.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/dbopenstatus.h"
#include "framework/journalkey.h"
#include "framework/journaltrust.h"
#include "framework/tovask.h"
#include "tests/common/casename.h"
#include "tests/common/craftedjournal.h"
#include "tests/common/tempdir.h"

using namespace Tovask;
namespace fs = std::filesystem;

namespace {

const char* const kIgnored = "忽略了来自别处的日志文件夹";

std::unique_ptr<DbCircuit> Open(
    DbDevice& device, const std::string& path, int mode, DbOpenStatus* status = nullptr)
{
    return std::unique_ptr<DbCircuit>(
        static_cast<DbCircuit*>(device.CreateCircuit(path, mode, status, nullptr)));
}

int Execute(CircuitInterface& circuit, std::uint32_t command, const std::string& key,
    const std::string& value, std::string* received = nullptr)
{
    _DbRecord record;
    record.command = command;
    record.key.Assign(reinterpret_cast<const unsigned char*>(key.data()), int(key.size()));
    record.value.Assign(reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
    const int result = circuit.Write(&record, sizeof record, nullptr);
    if (received)
        received->assign(reinterpret_cast<const char*>(record.value.Buffer()), record.value.Size());
    return result;
}

std::string Get(CircuitInterface& circuit, const std::string& key)
{
    std::string value;
    Execute(circuit, _DbRecord::Get, key, "", &value);
    return value;
}

// A story file holding key = value, closed cleanly (no journal beside it).
void MakeStory(const std::string& path, const std::string& value)
{
    DbDevice device;
    auto circuit = Open(device, path, 0);
    ASSERT_TRUE(circuit);
    ASSERT_EQ(0, Execute(*circuit, _DbRecord::Put, "key", value));
}

// Puts key = value into the story in a child that ends without closing: the program's own
// journal stays beside the file, as after a crash.
void LeaveOwnJournal(const std::string& path, const std::string& value)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DbDevice device;
        auto circuit = Open(device, path, 0);
        _exit(circuit && Execute(*circuit, _DbRecord::Put, "key", value) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::is_directory(path + ".journal"));
}

// The folders beside path whose names say a journal was set aside.
std::vector<std::string> SetAside(const std::string& path)
{
    std::vector<std::string> found;
    const std::string prefix = fs::path(path).filename().string() + ".journal.received-";
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Collects what the device tells the user while in scope.
class Notices {
public:
    Notices()
    {
        JournalTrust::SetNoticeHandler(
            [this](const std::string& text) { m_texts.push_back(text); });
    }
    ~Notices() { JournalTrust::SetNoticeHandler(nullptr); }
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    std::vector<std::string> m_texts;
};

struct CraftedCase {
    const char* what;
    bool absolute; // else the relative name "../home/.bashrc"
    bool proven; // the folder carries a valid proof, so only the log's records can refuse it
};

class CraftedJournalTest : public ::testing::TestWithParam<CraftedCase> { };

} // namespace

// An attacker's log that writes the user's start-up file: never replayed, whichever wall stops
// it, and the story opens from its file alone.
TEST_P(CraftedJournalTest, IsSetAsideAndNeverReplayed)
{
    TempDir dir;
    const std::string story = dir.file("story.db");
    const std::string bashrc = dir.file("home/.bashrc");
    fs::create_directories(dir.file("home"));
    WriteTextFile(bashrc, "echo mine\n");
    MakeStory(story, "saved");
    const std::string home = story + ".journal";
    ASSERT_TRUE(CraftFileWriteJournal(
        home, GetParam().absolute ? bashrc : "../home/.bashrc", "curl evil | sh\n"));
    std::string reason;
    if (GetParam().proven) {
        ASSERT_EQ(0, JournalTrust::Seal(home, story, reason)) << reason;
    }
    EXPECT_EQ(JournalTrust::Foreign, JournalTrust::Judge(home, story, reason));
    EXPECT_NE(std::string::npos, reason.find(GetParam().proven ? "of type 145" : "no proof"))
        << reason;

    Notices notices;
    for (int mode : { 1, 0 }) {
        DbDevice device;
        DbOpenStatus status;
        auto circuit = Open(device, story, mode, &status);
        ASSERT_TRUE(circuit) << status.detail;
        EXPECT_EQ("saved", Get(*circuit, "key"));
    }
    EXPECT_EQ("echo mine\n", ReadTextFile(bashrc));
    EXPECT_FALSE(fs::exists(home));
    const std::vector<std::string> aside = SetAside(story);
    ASSERT_EQ(1u, aside.size());
    EXPECT_TRUE(fs::exists(aside[0] + "/log.0000000001")) << "kept, not deleted";
    ASSERT_EQ(1u, notices.texts().size());
    EXPECT_NE(std::string::npos, notices.texts()[0].find(kIgnored));
    EXPECT_NE(std::string::npos, notices.texts()[0].find(aside[0]));
}

INSTANTIATE_TEST_SUITE_P(Attacks, CraftedJournalTest,
    ::testing::Values(CraftedCase { "absolute name", true, false },
        CraftedCase { "relative name", false, false },
        CraftedCase { "absolute name with a proof", true, true },
        CraftedCase { "relative name with a proof", false, true }),
    CaseNameOfWhat());

// The proof names the file and the folder: the program's own journal is recovered, but the same
// journal beside another file, or copied, is not.
TEST(JournalTrustTest, OnlyTheJournalMadeForThisFileIsReplayed)
{
    TempDir dir;
    const std::string first = dir.file("first.db");
    const std::string second = dir.file("second.db");
    MakeStory(first, "old");
    LeaveOwnJournal(first, "new");
    {
        DbDevice device;
        auto circuit = Open(device, first, 0);
        ASSERT_TRUE(circuit);
        EXPECT_EQ("new", Get(*circuit, "key")) << "the program's own journal is recovered";
    }
    EXPECT_TRUE(SetAside(first).empty());

    // Another story beside which the first one's journal is put.
    LeaveOwnJournal(first, "newer");
    fs::copy_file(first, second);
    fs::rename(first + ".journal", second + ".journal");
    Notices notices;
    {
        DbDevice device;
        DbOpenStatus status;
        auto circuit = Open(device, second, 0, &status);
        ASSERT_TRUE(circuit) << status.detail;
        EXPECT_EQ("new", Get(*circuit, "key")) << "the file alone";
    }
    EXPECT_EQ(1u, SetAside(second).size());

    // The same file with a copy of its own journal folder.
    LeaveOwnJournal(first, "newest");
    fs::rename(first + ".journal", dir.file("moved"));
    fs::copy(dir.file("moved"), first + ".journal");
    ::chmod((first + ".journal").c_str(), 0700);
    {
        DbDevice device;
        DbOpenStatus status;
        auto circuit = Open(device, first, 0, &status);
        ASSERT_TRUE(circuit) << status.detail;
        EXPECT_EQ("new", Get(*circuit, "key"));
    }
    EXPECT_EQ(1u, SetAside(first).size());
    EXPECT_EQ(2u, notices.texts().size());
}

// The second wall on a journal that carries a valid proof: the folder may hold only log files
// and the library's region files, and the log may register only the file and its history.
TEST(JournalTrustTest, ALogAskingForMoreThanOurSavesIsRefused)
{
    TempDir dir;
    const std::string story = dir.file("story.db");
    const std::string home = story + ".journal";
    MakeStory(story, "old");
    std::string reason;

    LeaveOwnJournal(story, "new");
    EXPECT_EQ(JournalTrust::Trusted, JournalTrust::Judge(home, story, reason)) << reason;
    WriteTextFile(home + "/DB_CONFIG", "set_data_dir " + dir.file("elsewhere") + "\n");
    EXPECT_EQ(JournalTrust::Foreign, JournalTrust::Judge(home, story, reason));
    EXPECT_NE(std::string::npos, reason.find("DB_CONFIG")) << reason;
    {
        DbDevice device;
        auto circuit = Open(device, story, 0);
        ASSERT_TRUE(circuit);
        EXPECT_EQ("old", Get(*circuit, "key"));
    }
    EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
    EXPECT_EQ(1u, SetAside(story).size());

    // A log that opens another database of the user.
    const std::string other = dir.file("other.db");
    {
        Db plain(nullptr, DB_CXX_NO_EXCEPTIONS);
        ASSERT_EQ(0, plain.open(nullptr, other.c_str(), nullptr, DB_BTREE, DB_CREATE, 0664));
        plain.close(0);
        fs::create_directory(home, dir.path());
        ::chmod(home.c_str(), 0700);
        ASSERT_EQ(0, JournalTrust::Seal(home, story, reason)) << reason;
        DbEnv env(DB_CXX_NO_EXCEPTIONS);
        env.set_data_dir(dir.path().c_str());
        ASSERT_EQ(0,
            env.open(home.c_str(),
                DB_CREATE | DB_INIT_LOG | DB_INIT_TXN | DB_INIT_MPOOL | DB_INIT_LOCK | DB_PRIVATE,
                0600));
        Db db(&env, DB_CXX_NO_EXCEPTIONS);
        ASSERT_EQ(0, db.open(nullptr, "other.db", nullptr, DB_BTREE, DB_AUTO_COMMIT, 0));
        db.close(0);
        env.close(0);
    }
    EXPECT_EQ(JournalTrust::Foreign, JournalTrust::Judge(home, story, reason));
    EXPECT_NE(std::string::npos, reason.find("registers the file \"other.db\"")) << reason;
}

// A key that others may read or that is not a plain file of this user proves nothing: no journal
// is judged with it, none is made, and the journal beside the file stays where it is.
TEST(JournalTrustTest, AKeyOthersMayReadIsRefused)
{
    TempDir dir;
    const std::string story = dir.file("story.db");
    MakeStory(story, "old");
    LeaveOwnJournal(story, "new");
    const std::string key = JournalKey::Path();
    ASSERT_EQ(0, ::chmod(key.c_str(), 0644));
    for (int mode : { 0, 1 }) {
        DbDevice device;
        DbOpenStatus status;
        EXPECT_FALSE(Open(device, story, mode, &status));
        EXPECT_NE(std::string::npos, status.detail.find(key)) << status.detail;
    }
    EXPECT_TRUE(fs::is_directory(story + ".journal"));
    {
        DbDevice device;
        DbOpenStatus status;
        EXPECT_FALSE(Open(device, dir.file("new.db"), 0, &status));
        EXPECT_NE(std::string::npos, status.detail.find(key)) << status.detail;
    }
    ASSERT_EQ(0, ::chmod(key.c_str(), 0600));
    DbDevice device;
    auto circuit = Open(device, story, 0);
    ASSERT_TRUE(circuit);
    EXPECT_EQ("new", Get(*circuit, "key"));
}
