#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <db_cxx.h>

#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

class VelmoraStoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
    }

    // Runs the command in the test folder; arguments are quoted for the shell.
    Result Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::ofstream(folder / "stdin", std::ios::binary) << input;
        std::string command = "cd '" + folder.string() + "' && '" VELMORA_STORY_COMMAND "'";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        command += " <stdin >stdout 2>stderr";
        const int status = std::system(command.c_str());
        return { WEXITSTATUS(status), ReadTextFile(folder / "stdout"),
            ReadTextFile(folder / "stderr") };
    }

    std::string Dump(const std::string& file) { return Run({ "dump", file }).out; }

    // A story whose block is known: the builder's with the same answers.
    void NewStory()
    {
        ASSERT_EQ(
            Run({ "new", "s.db", "--title", "长篇", "--place", "京城", "--start", "2013-07-03",
                    "--end", "2014-07-03", "--lead", "张三", "--parts", "2", "--chapters", "4" })
                .code,
            0);
    }

    TempDir m_dir;
    fs::path folder;
};

TEST_F(VelmoraStoryTest, ANewStoryIsAPlainVerifiedFileWithTheExactRecords)
{
    NewStory();
    const std::string path = (folder / "s.db").string();
    EXPECT_FALSE(fs::exists(path + ".journal"));
    EXPECT_EQ(std::system((std::string(VELMORA_DB_VERIFY) + " -q '" + path + "'").c_str()), 0);

    NewStoryAnswers answers;
    answers.title = G("长篇");
    answers.place = G("京城");
    answers.lead = G("张三");
    answers.start = Day(2013, 7, 3);
    answers.end = Day(2014, 7, 3);
    answers.parts = 2;
    answers.chaptersPerPart = 4;
    auto expected = EmptyBlock();
    NewStoryBuilder::Build(answers, *expected);

    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    ASSERT_EQ(db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0), 0);
    auto read = [&db](const std::string& key) {
        Dbt k(const_cast<char*>(key.data()), key.size()), v;
        v.set_flags(DB_DBT_MALLOC);
        std::string value;
        if (db.get(nullptr, &k, &v, 0) == 0) {
            value.assign(static_cast<char*>(v.get_data()), v.get_size());
            std::free(v.get_data());
        }
        return value;
    };
    const std::string header = read("story db info");
    const std::string block = read("main story info");
    db.close(0);
    EXPECT_EQ(header,
        std::string("Velmora penvar\0", 15) + std::string(49, '\0') + std::string("1.0\0", 4)
            + std::string(60, '\0'));
    ASSERT_EQ(block.size(), kStoryDataSize);
    EXPECT_EQ(std::memcmp(block.data(), expected.get(), kStoryDataSize), 0);

    EXPECT_EQ(Run({ "new", "s.db" }).code, 1) << "new never overwrites";
}

TEST_F(VelmoraStoryTest, RefusalsPrintTheSystemMessageAndWriteNothing)
{
    NewStory();
    ASSERT_EQ(
        Run({ "add", "person", "s.db", "李四", "--life", "2013-07-03", "2014-01-01" }).code, 0);
    const std::string before = Dump("s.db");

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        { { "add", "person", "s.db", "李四", "--life", "2013-07-03", "2014-01-01" }, 1,
            "此人物名已经存在" },
        { { "add", "group", "s.db", "天门", "--hq", "江南", "--life", "2013-07-03", "2014-01-01" },
            1, "此地点名不存在" },
        { { "add", "group", "s.db", "天门", "--hq", "京城", "--life", "2013-07-03", "2014-01-01",
              "--member", "无名" },
            1, "成员中有不存在的人物" },
        { { "add", "event", "s.db", "大战", "--place", "京城", "--span", "2013-07-03", "2013-07-04",
              "--member", "无名" },
            1, "参与者中有不存在的人物或组织" },
        { { "add", "place", "s.db", "京城" }, 1, "exists already" },
        { { "remove", "event", "s.db", "张三进入剧情" }, 1, "无法删除系统事件" },
        { { "remove", "person", "s.db", "王五" }, 1, "no person named" },
        { { "retime", "s.db", "1", "2000-01-01" }, 1, "结束时间小于开始时间" },
        { { "retime", "s.db", "3", "2014-01-01" }, 1, "no part 3" },
        { { "add", "person", "s.db", "王五", "--life", "2013-02-30", "2014-01-01" }, 1,
            "not a date" },
        { { "add", "person", "s.db", "王五", "--life", "2013-07-03", "2014-01-01", "--ability",
              "12abc" },
            1, "not a number" },
        { { "add", "place", "s.db", "\xF0\x9F\x98\x80" }, 1, "GBK cannot store" },
        { { "overview", "s.db", "第9部第9章" }, 1, "no chapter has the key" },
        { { "load", "s.db" }, 1, "not JSON" },
        { { "add", "person", "s.db", "王五" }, 2, "--life D D is required" },
        { { "add", "place", "s.db", "王五", "--colour", "red" }, 2, "unknown option --colour" },
        { { "frob", "s.db" }, 2, "unknown command" },
    };
    for (const Case& c : cases) {
        const Result result = Run(c.args);
        EXPECT_EQ(result.code, c.code) << c.args[0] << " " << c.args[1] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(Dump("s.db"), before);
}

TEST_F(VelmoraStoryTest, FilesThatAreNotStoriesAreRefusedUntouched)
{
    std::ofstream(folder / "notes.db") << "just some notes\n";
    const Result result = Run({ "info", "notes.db" });
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(
        result.err.find("无法打开数据库，可能数据库损坏或者不是有效的类型"), std::string::npos);
    EXPECT_EQ(ReadTextFile(folder / "notes.db"), "just some notes\n");
    EXPECT_EQ(Run({ "info", "absent.db" }).code, 1);
    EXPECT_FALSE(fs::exists(folder / "absent.db"));
}

TEST_F(VelmoraStoryTest, AStoryOpenInAnotherProgramIsRefusedUntouched)
{
    NewStory();
    const std::string before = ReadTextFile(folder / "s.db");
    // Another program holding the story has its journal folder locked.
    fs::create_directory(folder / "s.db.journal");
    const int lock = ::open((folder / "s.db.journal").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const Result result = Run({ "add", "place", "s.db", "江南" });
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("open in another program"), std::string::npos) << result.err;
    EXPECT_EQ(ReadTextFile(folder / "s.db"), before);
    ::close(lock);

    EXPECT_EQ(Run({ "add", "place", "s.db", "江南" }).code, 0);
    EXPECT_FALSE(fs::exists(folder / "s.db.journal"));
}

TEST_F(VelmoraStoryTest, DumpOfALoadOfADumpIsIdentical)
{
    NewStory();
    ASSERT_EQ(Run({ "add", "group", "s.db", "天门", "--hq", "京城", "--life", "2013-07-03",
                      "2014-01-01", "--member", "张三" })
                  .code,
        0);
    ASSERT_EQ(Run({ "add", "event", "s.db", "大战", "--place", "京城", "--span", "2013-07-03",
                      "2013-07-04", "--member", "天门", "--member", "张三" })
                  .code,
        0);
    const std::string first = Dump("s.db");
    ASSERT_EQ(Run({ "load", "copy.db" }, first).code, 0);
    EXPECT_EQ(Dump("copy.db"), first);
    ASSERT_EQ(Run({ "load", "copy.db" }, Dump("copy.db")).code, 0);
    EXPECT_EQ(Dump("copy.db"), first);
    EXPECT_NE(first.find("\"name\": \"大战\""), std::string::npos);
}

TEST_F(VelmoraStoryTest, ChapterTextsAreStoredCountedAndExported)
{
    NewStory();
    std::ofstream(folder / "text.txt", std::ios::binary) << "你好，世界！\r\n";
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "text.txt" }).code, 0);
    EXPECT_EQ(Run({ "text", "s.db", "第0部第1章" }).out, "你好，世界！\r\n");
    EXPECT_EQ(Run({ "count", "s.db", "第0部第1章" }).out, "4\n");
    EXPECT_EQ(Run({ "count", "--file", "text.txt" }).out, "4\n");
    fs::create_directory(folder / "out");
    EXPECT_EQ(Run({ "export", "s.db", "out" }).code, 0);
    // The stored GBK bytes, unchanged: no doubled carriage returns.
    EXPECT_EQ(ReadTextFile(folder / "out" / "第1部第2章.txt"), G("你好，世界！") + "\r\n");
    EXPECT_EQ(Run({ "export", "s.db", "missing" }).code, 1);
}

} // namespace
