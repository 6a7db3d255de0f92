// Two machines (two user folders) sharing one story through a WebDAV remote that rclone serves
// on 127.0.0.1, driven through the command as a writer's scripts would.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/storycommand.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"
#include "tests/common/webdavserver.h"

namespace fs = std::filesystem;
using Result = CommandResult;

namespace {

// Reads in binary mode so that two states of a file can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// rclone's obscured form of a password, as a connection string takes it.
std::string Obscure(const std::string& password)
{
    std::string out;
    // The password stands between single quotes for the shell, so it must not contain one itself.
    // If the pipe cannot be opened the result is empty.
    FILE* pipe = ::popen(("rclone obscure '" + password + "'").c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        ::pclose(pipe);
    // The line end printed by the tool would otherwise end up in the middle of the connection
    // string.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Folders a and b under one temporary root play the two machines, and a third folder is what the
// server hands out. The tests judge a sync by its exit code: 0 when it went through, 3 when it
// merged but found a conflict, and 1 when it was refused.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = m_dir.path();
        for (const char* machine : { "a", "b" })
            fs::create_directories(root / machine / "home");
        fs::create_directories(root / "served");
        m_server = std::make_unique<WebdavServer>((root / "served").string());
        if (!m_server->ok())
            GTEST_SKIP() << "rclone serve webdav did not start";
        // The leading colon makes rclone build the remote from this string, so no configuration
        // has to exist. The address is quoted because it contains colons, which would otherwise
        // end the options early. The part after the last colon is the folder on the remote.
        remote = ":webdav,url=\"" + m_server->url() + "\",vendor=other:小说";
    }

    // The command runs for the folder of that machine, so the same s.db in the arguments means a
    // different file for a and for b.
    Result On(
        const char* machine, const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, root / machine, args, &input);
    }
    // The dash makes the command read the text from its input, so line ends and long texts do not
    // have to pass through an argument.
    void SetText(const char* machine, const std::string& key, const std::string& text)
    {
        ASSERT_EQ(On(machine, { "text", "s.db", key, "--set", "-" }, text).code, 0);
    }
    std::string Text(const char* machine, const std::string& key)
    {
        return On(machine, { "text", "s.db", key }).out;
    }
    Result Sync(const char* machine) { return On(machine, { "sync", "s.db", remote }); }

    // A story on machine a, sent, and fetched by machine b.
    void Shared()
    {
        ASSERT_EQ(On("a", { "new", "s.db", "--chapters", "3", "--lead", "张三" }).code, 0);
        SetText("a", "第0部第0章", "开头。\n");
        const Result sent = Sync("a");
        ASSERT_EQ(sent.code, 0) << sent.err;
        // Machine b has no story before this, so its first sync has to create the file from the
        // remote.
        const Result fetched = Sync("b");
        ASSERT_EQ(fetched.code, 0) << fetched.err;
        ASSERT_EQ(Text("b", "第0部第0章"), "开头。\n");
    }

    // Members are destroyed in reverse order, so the server goes away before the folder it serves.
    TempDir m_dir;
    fs::path root;
    std::unique_ptr<WebdavServer> m_server;
    std::string remote;
};

TEST_F(SyncTest, EditsOfDifferentChaptersAndWorldRecordsEndOnBothMachines)
{
    Shared();
    SetText("a", "第0部第1章", "甲写的第二章。\n");
    SetText("b", "第0部第2章", "乙写的第三章。\n");
    ASSERT_EQ(On("a", { "add", "place", "s.db", "江南" }).code, 0);
    ASSERT_EQ(On("b", { "add", "place", "s.db", "塞北" }).code, 0);

    // Three syncs are needed: a sends its changes, b merges them with its own and sends the
    // result, and a fetches what b added.
    for (const char* machine : { "a", "b", "a" }) {
        const Result result = Sync(machine);
        EXPECT_EQ(result.code, 0) << machine << ": " << result.err << result.out;
    }
    for (const char* machine : { "a", "b" }) {
        EXPECT_EQ(Text(machine, "第0部第1章"), "甲写的第二章。\n") << machine;
        EXPECT_EQ(Text(machine, "第0部第2章"), "乙写的第三章。\n") << machine;
        const std::string dump = On(machine, { "dump", "s.db" }).out;
        // The quotes make the search match a whole JSON string and not a part of a longer text.
        EXPECT_NE(dump.find("\"江南\""), std::string::npos) << machine;
        EXPECT_NE(dump.find("\"塞北\""), std::string::npos) << machine;
    }
    // In step: a sync changes nothing and sends nothing.
    const Result again = Sync("b");
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("没有要同步的改动"), std::string::npos) << again.out;
}

TEST_F(SyncTest, TheSameChapterChangedOnBothIsAConflictThatKeepsBothTexts)
{
    Shared();
    SetText("a", "第0部第0章", "甲的结局。\n");
    SetText("b", "第0部第0章", "乙的结局。\n");
    // The first machine to sync sees no conflict, because the remote still holds the state both
    // started from. The second one finds it.
    ASSERT_EQ(Sync("a").code, 0);
    const Result merged = Sync("b");
    EXPECT_EQ(merged.code, 3) << merged.err;
    EXPECT_NE(merged.out.find("冲突：第0部第0章"), std::string::npos) << merged.out;
    EXPECT_EQ(Text("b", "第0部第0章"), "乙的结局。\n") << "this machine's text stays current";

    // The other machine's text is a version in the chapter's history, and it is named.
    const std::string versions = On("b", { "history", "s.db", "第0部第0章" }).out;
    // The position of the other text in the history is not fixed by this test, so the first five
    // versions are tried until one matches exactly.
    bool found = false;
    for (int number = 1; number <= 5 && !found; ++number)
        found = On("b", { "history", "s.db", "第0部第0章", "--show", std::to_string(number) }).out
            == "甲的结局。\n";
    EXPECT_TRUE(found) << versions;
}

TEST_F(SyncTest, CardsAndOutlinesTravelAndAConflictOfOneIsNamed)
{
    Shared();
    ASSERT_EQ(
        On("a", { "card", "s.db", "person", "张三", "--set", "-" }, "张三的人物卡：沉默寡言。")
            .code,
        0);
    // The card is written on one machine and the outline on the other, so both kinds have to
    // travel, and in opposite directions.
    ASSERT_EQ(On("b", { "outline", "s.db", "第0部第1章", "--status", "定稿", "--set", "-" },
                  "主角离开京城。")
                  .code,
        0);
    for (const char* machine : { "a", "b", "a" }) {
        const Result result = Sync(machine);
        EXPECT_EQ(result.code, 0) << machine << ": " << result.err << result.out;
    }
    for (const char* machine : { "a", "b" }) {
        EXPECT_EQ(On(machine, { "card", "s.db", "person", "张三" }).out, "张三的人物卡：沉默寡言。")
            << machine;
        const std::string outline = On(machine, { "outline", "s.db", "第0部第1章" }).out;
        // The status has to be at the very start of the output, and the outline text may follow
        // anywhere after it.
        EXPECT_EQ(outline.rfind("定稿", 0), 0u) << machine << ": " << outline;
        EXPECT_NE(outline.find("主角离开京城。"), std::string::npos) << outline;
    }

    // The same card changed on both: this machine's stays, and the conflict names it.
    ASSERT_EQ(On("a", { "card", "s.db", "person", "张三", "--set", "-" }, "甲改的卡。").code, 0);
    ASSERT_EQ(On("b", { "card", "s.db", "person", "张三", "--set", "-" }, "乙改的卡。").code, 0);
    ASSERT_EQ(Sync("a").code, 0);
    const Result merged = Sync("b");
    EXPECT_EQ(merged.code, 3) << merged.err;
    EXPECT_NE(merged.out.find("卡片“张三”两边都改了"), std::string::npos) << merged.out;
    EXPECT_EQ(On("b", { "card", "s.db", "person", "张三" }).out, "乙改的卡。");
}

TEST_F(SyncTest, ASyncKilledAtAnyMomentLeavesTheRemoteAtOneWholeGeneration)
{
    Shared();
    // The fixed seed gives the same series of delays in every run, although the moment the kill
    // lands still depends on the speed of the machine.
    std::mt19937 random(20261218);
    for (int round = 0; round < 6; ++round) {
        const std::string text = "第" + std::to_string(round) + "稿。\n";
        SetText("a", "第0部第1章", text);
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            // The child leads a process group of its own, so the kill below reaches whatever this
            // command starts and spares the test itself.
            RunStoryCommand(VELMORA_STORY_COMMAND, root / "a", { "sync", "s.db", remote });
            // Leaves without running destructors or the rest of the test run. A normal exit from
            // the child could clean up things the parent still uses.
            _exit(0);
        }
        // The delay is between 0 and 399 milliseconds, so a kill can land before the sync has
        // begun, in the middle of it or after its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        // The whole process group: the command and the rclone it runs.
        ::kill(-child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        // The other machine reads a whole generation: every object the manifest names is there
        // and checks out, or it would refuse.
        const Result read = Sync("b");
        EXPECT_EQ(read.code, 0) << "round " << round << ": " << read.err;
        const std::string seen = Text("b", "第0部第1章");
        // Depending on the moment of the kill, b sees no text yet, an earlier draft or the new
        // one. Each is acceptable, but a damaged text is not.
        EXPECT_TRUE(seen.empty() || seen.rfind("第", 0) == 0) << seen;
        // And a retry of the killed one works.
        const Result retry = Sync("a");
        // A retry may also end with a conflict, as long as it does not fail.
        EXPECT_TRUE(retry.code == 0 || retry.code == 3) << retry.err;
    }
    // The last retry on a may have sent something new, so b fetches once more before the two texts
    // are compared.
    ASSERT_EQ(Sync("b").code, 0);
    EXPECT_EQ(Text("b", "第0部第1章"), Text("a", "第0部第1章"));
}

// Objects a killed push left under temporary names are removed by the next sync of the same
// machine. The push is killed as it would move its objects into place, so that they are
// certainly left.
TEST_F(SyncTest, TemporaryObjectsOfAKilledSyncAreRemovedByTheNextOne)
{
    Shared();
    SetText("a", "第0部第1章", "被打断的一稿。\n");
    // Stands in for rclone during one sync. It looks through its arguments, and on move or moveto
    // it kills the process that started it, which is the sync. Other calls are handed to the real
    // rclone, so the uploads before the move do happen.
    const fs::path wrapper = root / "rclone-killed-at-move";
    {
        std::ofstream script(wrapper);
        script << "#!/bin/sh\nfor word; do case \"$word\" in move|moveto) kill -9 $PPID; exit 1;; "
                  "esac; done\nexec rclone \"$@\"\n";
    }
    fs::permissions(wrapper, fs::perms::owner_all);
    ::setenv("VELMORA_RCLONE", wrapper.c_str(), 1);
    // The variable is set for this one sync and removed right after it, so the later syncs run the
    // real rclone.
    const Result killed = Sync("a");
    ::unsetenv("VELMORA_RCLONE");
    ASSERT_NE(killed.code, 0);

    // Counts files with .part- in their name or with a folder called incoming in their path, at
    // any depth of the served folder.
    const auto temporaries = [&] {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root / "served"))
            count += entry.is_regular_file()
                && (entry.path().filename().string().find(".part-") != std::string::npos
                    || entry.path().string().find("/incoming/") != std::string::npos);
        return count;
    };
    // Without this check the test could pass although nothing had been left to clean up.
    ASSERT_GT(temporaries(), 0) << "the killed push left its temporary object";
    const Result next = Sync("a");
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(temporaries(), 0);
    ASSERT_EQ(Sync("b").code, 0);
    EXPECT_EQ(Text("b", "第0部第1章"), "被打断的一稿。\n");
}

TEST_F(SyncTest, ARemoteThatRefusesOrCannotBeReachedChangesNothingLocally)
{
    Shared();
    SetText("a", "第0部第1章", "没发出去的。\n");
    // A copy of the whole database file, so even a change that no command would show is noticed.
    const std::string before = Bytes(root / "a" / "s.db");

    // A second server on the same folder that asks for a login. The story is there, so the wrong
    // password is what stands in the way.
    WebdavServer guarded((root / "served").string(), "writer", "right");
    ASSERT_TRUE(guarded.ok());
    const WebdavServer::ClosedPort closed;
    struct Case {
        std::string name;
        std::string remote;
        std::string message;
    };
    // The three failures happen at different stages: no connection at all, a connection that is
    // refused, and a remote name that rclone cannot resolve.
    std::vector<Case> cases = {
        { "no network",
            ":webdav,url=\"http://127.0.0.1:" + std::to_string(closed.port())
                + "\",vendor=other:小说",
            "无法连接到远程" },
        { "wrong password",
            ":webdav,url=\"" + guarded.url()
                + "\",vendor=other,user=writer,pass=" + Obscure("wrong") + ":小说",
            "远程拒绝了访问" },
        { "not configured", "nosuchremote:小说", "rclone 的配置里没有这个远程" },
    };
    for (const Case& c : cases) {
        const Result result = On("a", { "sync", "s.db", c.remote });
        EXPECT_EQ(result.code, 1) << c.name << ": " << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        // The user is told that nothing changed locally, and the byte comparison below holds the
        // command to it.
        EXPECT_NE(result.err.find("本地什么也没有改"), std::string::npos) << result.err;
        EXPECT_EQ(Bytes(root / "a" / "s.db"), before) << c.name;
    }
}

TEST_F(SyncTest, AFullRemoteSaysSoAndKeepsItsLastGeneration)
{
    Shared();
    const fs::path full = root / "full";
    fs::create_directories(full);
    TmpfsMount mount(full.string(), 1);
    // Mounting may not be permitted where the tests run, so the test is skipped then and does not
    // fail.
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    WebdavServer server(full.string());
    ASSERT_TRUE(server.ok());
    const std::string small = ":webdav,url=\"" + server.url() + "\",vendor=other:小说";
    // The first sync has to go through before the space is used up, since the test needs a
    // complete generation to protect.
    ASSERT_EQ(On("a", { "sync", "s.db", small }).code, 0) << "the first generation fits";
    // The manifest names the objects of a generation, so if its bytes stay the same the remote
    // still points to the old one.
    const std::string manifest = Bytes(full / "小说" / "manifest.json");
    ASSERT_TRUE(mount.Fill((full / "filler").string(), 0.0));

    // The phrase has 8 characters of 3 bytes in UTF-8, so 20,000 repeats make 480,000 bytes of new
    // text for a remote that has just been filled.
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "一段很长的文字，";
    SetText("a", "第0部第2章", big);
    const Result result = On("a", { "sync", "s.db", small });
    EXPECT_EQ(result.code, 1) << result.out;
    EXPECT_NE(result.err.find("无法同步"), std::string::npos) << result.err;
    EXPECT_EQ(Bytes(full / "小说" / "manifest.json"), manifest)
        << "the remote keeps its generation";
}

} // namespace
