/*
 * Runs the story command as a separate process on files in a temporary folder and judges it by
 * exit code, printed text and the bytes left on disk. A typical test makes a story with NewStory,
 * records a dump, the file's bytes or a Snapshot, runs commands and compares again. The folder is
 * the only state the runs of one test share. The damage tests edit database pages between runs and
 * rely on 8192-byte pages with a 26-byte header.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <db_cxx.h>

#include "story/newstorybuilder.h"
#include "tests/common/storycommand.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

class VelmoraStoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        // A fatal failure in SetUp keeps the test body from running, so no command is started
        // without a folder.
        ASSERT_FALSE(folder.empty());
    }

    // Runs the command in the test folder; arguments are quoted for the shell.
    Result Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args, &input);
    }

    // The story in its text form, which tests compare before and after a command to see whether
    // its content changed.
    std::string Dump(const std::string& file) { return Run({ "dump", file }).out; }

    // A story whose block is known: the builder's with the same answers.
    void NewStory()
    {
        // Two parts of four chapters give the keys 第0部第0章 to 第1部第3章. Keys count from 0 but
        // exported file names count from 1, so 第0部第1章 is written to 第1部第2章.txt.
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
    // A journal still present after the command has ended would mean the change was not finished.
    EXPECT_FALSE(fs::exists(path + ".journal"));
    EXPECT_EQ(std::system((std::string(VELMORA_DB_VERIFY) + " -q '" + path + "'").c_str()), 0);

    NewStoryAnswers answers;
    // G turns the UTF-8 literals into GBK, the encoding the block stores.
    answers.title = G("长篇");
    answers.place = G("京城");
    answers.lead = G("张三");
    answers.start = Day(2013, 7, 3);
    answers.end = Day(2014, 7, 3);
    answers.parts = 2;
    answers.chaptersPerPart = 4;
    auto expected = EmptyBlock();
    NewStoryBuilder::Build(answers, *expected);

    // With this flag the library returns error codes instead of throwing, which is what the
    // assertion on open checks.
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    ASSERT_EQ(db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0), 0);
    auto read = [&db](const std::string& key) {
        Dbt k(const_cast<char*>(key.data()), key.size()), v;
        // The library allocates the value with malloc, so it is copied and then released with
        // free. A missing key gives an empty string, which fails the comparisons below.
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
    // Two fields of 64 bytes padded with zeros: 15 + 49 for the name and 4 + 60 for the version,
    // 128 bytes in all.
    EXPECT_EQ(header,
        std::string("Velmora penvar\0", 15) + std::string(49, '\0') + std::string("1.0\0", 4)
            + std::string(60, '\0'));
    ASSERT_EQ(block.size(), kStoryDataSize);
    // The whole block is compared, so bytes no answer fills in have to match the builder's as
    // well.
    EXPECT_EQ(std::memcmp(block.data(), expected.get(), kStoryDataSize), 0);

    EXPECT_EQ(Run({ "new", "s.db" }).code, 1) << "new never overwrites";
}

TEST_F(VelmoraStoryTest, RefusalsPrintTheSystemMessageAndWriteNothing)
{
    NewStory();
    // Puts the person in place whose second addition is the first refusal in the table.
    ASSERT_EQ(
        Run({ "add", "person", "s.db", "李四", "--life", "2013-07-03", "2014-01-01" }).code, 0);
    const std::string before = Dump("s.db");

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // In this table code 1 is a request that was understood but refused, and code 2 a command line
    // that is itself wrong: a missing option, an unknown option or an unknown command. The parts
    // of retime count from 1, so 3 is one too many for a story of two. load gets empty input here,
    // which is not JSON.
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
        { { "add", "place", "s.db", "京城" }, 1, "名为“京城”的地点已经存在" },
        { { "remove", "event", "s.db", "张三进入剧情" }, 1, "无法删除系统事件" },
        { { "remove", "person", "s.db", "王五" }, 1, "没有名为“王五”的人物" },
        { { "retime", "s.db", "1", "2000-01-01" }, 1, "结束时间小于开始时间" },
        { { "retime", "s.db", "3", "2014-01-01" }, 1, "作品没有第 3 部" },
        { { "add", "person", "s.db", "王五", "--life", "2013-02-30", "2014-01-01" }, 1,
            "不是日期" },
        { { "add", "person", "s.db", "王五", "--life", "2013-07-03", "2014-01-01", "--ability",
              "12abc" },
            1, "之间的整数" },
        { { "add", "place", "s.db", "\xEF\xBF\xBD" }, 1, "含有无法保存的字符" },
        { { "overview", "s.db", "第9部第9章" }, 1, "没有键为“第9部第9章”的章节" },
        { { "load", "s.db" }, 1, "not JSON" },
        { { "add", "person", "s.db", "王五" }, 2, "缺少选项 --life D D" },
        { { "add", "place", "s.db", "王五", "--colour", "red" }, 2, "未知选项 --colour" },
        { { "frob", "s.db" }, 2, "未知命令" },
    };
    for (const Case& c : cases) {
        const Result result = Run(c.args);
        EXPECT_EQ(result.code, c.code) << c.args[0] << " " << c.args[1] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // One comparison after the loop covers all the cases, since a change made by any of them would
    // still show here.
    EXPECT_EQ(Dump("s.db"), before);
}

TEST_F(VelmoraStoryTest, FilesThatAreNotStoriesAreRefusedUntouched)
{
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the command starts. Other tests here write their input files the same way.
    std::ofstream(folder / "notes.db") << "just some notes\n";
    const Result result = Run({ "info", "notes.db" });
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(
        result.err.find("无法打开数据库，可能数据库损坏或者不是有效的类型"), std::string::npos);
    EXPECT_EQ(ReadTextFile(folder / "notes.db"), "just some notes\n");
    EXPECT_EQ(Run({ "info", "absent.db" }).code, 1);
    // Asking about an absent story must not create it as a side effect of opening the database.
    EXPECT_FALSE(fs::exists(folder / "absent.db"));
}

TEST_F(VelmoraStoryTest, AStoryOpenInAnotherProgramIsRefusedUntouched)
{
    NewStory();
    const std::string before = ReadTextFile(folder / "s.db");
    // Another program holding the story has the file locked; this one waits for it a few
    // seconds, then names it. A second name for the file shares the lock.
    const int lock = ::open((folder / "s.db").c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    // LOCK_NB makes the test fail at once instead of hanging if the lock cannot be had. This
    // process holds the lock until the descriptor is closed, so its own process number is the one
    // expected in the message.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    fs::create_symlink(folder / "s.db", folder / "other name.db");
    for (const char* name : { "s.db", "other name.db" }) {
        const Result result = Run({ "add", "place", name, "江南" });
        EXPECT_EQ(result.code, 1);
        // Linux keeps 15 characters of a process name, and test_velmora_st is exactly 15, so
        // renaming the test program to something that differs within them changes this text.
        EXPECT_NE(result.err.find("正被另一个程序使用（test_velmora_st，进程 "
                      + std::to_string(::getpid()) + "）"),
            std::string::npos)
            << result.err;
        // A story in use must not be reported as damaged, or the user might give up a sound file.
        EXPECT_EQ(result.err.find("可能数据库损坏"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadTextFile(folder / "s.db"), before);
    EXPECT_FALSE(fs::exists(folder / "s.db.journal"));
    ::close(lock);

    // The same command succeeds once the lock is gone, so the refusals above came from the lock
    // and not from the arguments.
    EXPECT_EQ(Run({ "add", "place", "s.db", "江南" }).code, 0);
    EXPECT_FALSE(fs::exists(folder / "s.db.journal"));
}

TEST_F(VelmoraStoryTest, TheConfigurationComesFromTheUserFolderNotTheCurrentOne)
{
    NewStory();
    // A folder someone else prepared asks for a log in a place of its choosing: not read.
    std::ofstream(folder / "config.txt") << "/config/system/log true /config/system/outputpath "
                                         << (folder / "planted_").string() << "\n";
    ASSERT_EQ(Run({ "info", "s.db" }).code, 0);
    // rfind with position 0 looks for the prefix at the start of the name only; npos means the
    // name does not begin with it.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("planted_", 0), std::string::npos);

    // The window's log switch alone leaves no log of a command run.
    fs::create_directories(folder / "home" / "logs");
    // The folder home below the test folder serves as the user folder for the commands run here.
    std::ofstream(folder / "home" / "config.txt")
        << "/config/system/log true /config/system/outputpath logs/\n";
    ASSERT_EQ(Run({ "info", "s.db" }).code, 0);
    EXPECT_TRUE(fs::is_empty(folder / "home" / "logs"));

    // The user's own configuration is read, and its relative output path means the user folder.
    std::ofstream(folder / "home" / "config.txt")
        << "/config/system/commandlog true /config/system/outputpath logs/\n";
    ASSERT_EQ(Run({ "info", "s.db" }).code, 0);
    // The run before left this folder empty, so the single log counted here belongs to the last
    // run.
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(folder / "home" / "logs"))
        logs += entry.path().filename().string().rfind("log_", 0) == 0;
    EXPECT_EQ(logs, 1);
    // A relative output path resolved against the current folder would have put the logs here.
    EXPECT_FALSE(fs::exists(folder / "logs"));
}

TEST_F(VelmoraStoryTest, DumpOfALoadOfADumpIsIdentical)
{
    NewStory();
    // The group and the event name other records as headquarters, place or members, so the dump
    // also has to carry these references through a load.
    ASSERT_EQ(Run({ "add", "group", "s.db", "天门", "--hq", "京城", "--life", "2013-07-03",
                      "2014-01-01", "--member", "张三" })
                  .code,
        0);
    ASSERT_EQ(Run({ "add", "event", "s.db", "大战", "--place", "京城", "--span", "2013-07-03",
                      "2013-07-04", "--member", "天门", "--member", "张三" })
                  .code,
        0);
    const std::string first = Dump("s.db");
    // The first load creates copy.db; the second one below loads over a story that already exists.
    // Both have to give the same dump.
    ASSERT_EQ(Run({ "load", "copy.db" }, first).code, 0);
    EXPECT_EQ(Dump("copy.db"), first);
    ASSERT_EQ(Run({ "load", "copy.db" }, Dump("copy.db")).code, 0);
    EXPECT_EQ(Dump("copy.db"), first);
    // Two empty dumps would be equal too, so this checks that the text really holds the records
    // added above.
    EXPECT_NE(first.find("\"name\": \"大战\""), std::string::npos);
}

TEST_F(VelmoraStoryTest, ChapterTextsAreStoredCountedAndExported)
{
    NewStory();
    std::ofstream(folder / "text.txt", std::ios::binary) << "你好，世界！\r\n";
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "text.txt" }).code, 0);
    EXPECT_EQ(Run({ "text", "s.db", "第0部第1章" }).out, "你好，世界！\r\n");
    // Only the four characters 你好世界 count; the comma, the exclamation mark and the line end do
    // not.
    EXPECT_EQ(Run({ "count", "s.db", "第0部第1章" }).out, "4\n");
    EXPECT_EQ(Run({ "count", "--file", "text.txt" }).out, "4\n");
    fs::create_directory(folder / "out");
    // The text was set from UTF-8 and is exported as GBK, with the \r\n of the source kept as it
    // was.
    EXPECT_EQ(Run({ "export", "s.db", "out" }).code, 0);
    // The stored GBK bytes, unchanged: no doubled carriage returns.
    EXPECT_EQ(ReadTextFile(folder / "out" / "第1部第2章.txt"), G("你好，世界！") + "\r\n");
    // A missing folder is made, as backup makes its own; a file in the way is refused.
    EXPECT_EQ(Run({ "export", "s.db", "missing/deeper" }).code, 0);
    EXPECT_TRUE(fs::exists(folder / "missing" / "deeper" / "第1部第2章.txt"));
    const Result inTheWay = Run({ "export", "s.db", "text.txt" });
    EXPECT_EQ(inTheWay.code, 1);
    EXPECT_NE(inTheWay.err.find("这是文件，不是文件夹"), std::string::npos) << inTheWay.err;
}

TEST_F(VelmoraStoryTest, CountsTheBookAndHonoursTheFullWidthSpaceSetting)
{
    NewStory();
    std::ofstream(folder / "a.txt", std::ios::binary) << "　　你好，世界！\n";
    std::ofstream(folder / "b.txt", std::ios::binary) << "再见";
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "a.txt" }).code, 0);
    ASSERT_EQ(Run({ "text", "s.db", "第1部第3章", "--set", "b.txt" }).code, 0);
    // Two full-width spaces and four characters make 6. The other chapter adds 2, so the book has
    // 8.
    EXPECT_EQ(Run({ "count", "s.db", "第0部第1章" }).out, "6\n");
    EXPECT_EQ(Run({ "count", "s.db" }).out, "8\n") << "every chapter of the book";

    fs::create_directories(folder / "home");
    // With the spaces left out the chapter falls from 6 to 4 and the book from 8 to 6; the count
    // of a plain file follows the same setting.
    std::ofstream(folder / "home" / "config.txt") << "/config/writing/countspaces false\n";
    EXPECT_EQ(Run({ "count", "s.db", "第0部第1章" }).out, "4\n");
    EXPECT_EQ(Run({ "count", "--file", "a.txt" }).out, "4\n");
    EXPECT_EQ(Run({ "count", "s.db" }).out, "6\n");
}

// Every file of the test folder but the command's own standard streams, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // A map is ordered by name, so two snapshots compare equal whatever order the directory is
    // read in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // These three files belong to running the command and may differ after any run, so they
        // would hide whether the command itself changed something.
        if (name == "stdin" || name == "stdout" || name == "stderr")
            continue;
        // Folders are recorded too, so an empty folder left behind by a refused command shows up
        // as a difference.
        files[name] = entry.is_regular_file() ? ReadTextFile(entry.path().string()) : "<folder>";
    }
    return files;
}

TEST_F(VelmoraStoryTest, BadInputsSayWhatWentWrongAndChangeNothing)
{
    NewStory();
    fs::create_directory(folder / "notes");
    // The second line is 中, three bytes long, followed by U+FFFD. The expected position is column
    // 2, so columns count characters and not bytes.
    std::ofstream(folder / "mark.txt", std::ios::binary)
        << std::string(100000, 'a') << "\n\xE4\xB8\xAD\xEF\xBF\xBD";
    // "ab" and the line feed take offsets 0 to 2, so the first byte that is not UTF-8 is at offset
    // 3.
    std::ofstream(folder / "latin1.txt", std::ios::binary) << "ab\n\xE9t\xE9";
    // The noise comes from a formula, so each run of the test gets the same 65536 bytes and a
    // failure can be repeated.
    std::string noise(65536, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    std::ofstream(folder / "noise.db", std::ios::binary) << noise;
    // 5000 places, well over the limit of 1024 that the message names. They all share one name,
    // yet the limit is the error expected.
    std::string places = R"({"places": [)";
    for (int i = 0; i < 5000; ++i)
        places += std::string(i ? "," : "") + R"({"name": "p", "desc": ""})";
    places += "]}";
    std::string story = Dump("s.db");
    // The birthday in the dump is 18 × 365 days before 2013-07-03. Five leap days lie between,
    // which moves it from July 3 to 1995-07-08. Should this date change, the pattern matches
    // nothing, the story loads and the case fails.
    const std::string month13 = std::regex_replace(story, std::regex("19950708"), "19951308");
    // Taken after all the input files are in place, since any file added later would count as a
    // change.
    const auto before = Snapshot(folder);

    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string message;
    };
    // In the case that reads standard input the byte-order mark takes offsets 0 to 2, so the lone
    // byte after it is reported at offset 3: offsets count from the first byte, mark included.
    const std::vector<Case> cases = {
        { { "text", "s.db", "第0部第0章", "--set", "notes" }, "", 1,
            "无法读取 notes：这是文件夹，不是文件" },
        { { "text", "s.db", "第0部第0章", "--set", "absent.txt" }, "", 1,
            "无法读取 absent.txt：没有这个文件或文件夹" },
        { { "text", "s.db", "第0部第0章", "--set", "mark.txt" }, "", 1,
            "mark.txt, line 2, column 2: the character \"\xEF\xBF\xBD\" (U+FFFD) cannot be "
            "stored (the mark of a character that could not be read)" },
        { { "count", "--file", "latin1.txt" }, "", 1, "latin1.txt 不是 UTF-8：偏移 3 处的字节" },
        { { "count", "--file", "-" }, "\xEF\xBB\xBF\xC3", 1,
            "标准输入 不是 UTF-8：偏移 3 处的字节" },
        { { "info", "noise.db" }, "", 1, "无法打开数据库，可能数据库损坏或者不是有效的类型" },
        { { "info", "notes" }, "", 1, "notes：这是文件夹，不是作品文件" },
        { { "load", "s.db" }, month13, 1, "people[0].birthday: is not a valid date" },
        { { "load", "s.db" }, places, 1, "story.places: holds more than 1024 entries" },
        { { "load", "s.db" }, R"({"title": "t", "colour": 1})", 1,
            "story: unknown field \"colour\"" },
        { { "add", "person", "s.db", std::string(28 * 3, 'x') /* 84 bytes */, "--life",
              "2013-07-03", "2014-01-01" },
            "", 1, "人物名太长" },
    };
    for (const Case& c : cases) {
        const Result result = Run(c.args, c.input);
        EXPECT_EQ(result.code, c.code) << c.args[0] << " " << c.args[1] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // One line of the command's own, never the input echoed or the library's messages.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Berkeley DB marks its own messages with BDB codes, so this catches library output that
        // slips through.
        EXPECT_EQ(result.err.find("BDB"), std::string::npos);
        EXPECT_EQ(result.err.find("another program"), std::string::npos) << result.err;
        // The size limit catches a message that quotes its input, such as the line of 100000
        // letters or the 5000 places.
        EXPECT_LT(result.err.size(), 300u);
        // Compared within the loop, so a failure names the case that changed the folder.
        EXPECT_EQ(Snapshot(folder), before) << c.args[0] << " " << c.args[1];
    }
    EXPECT_EQ(Run({ "--version" }).out.rfind("velmora-story ", 0), 0u);
}

TEST_F(VelmoraStoryTest, APipeOrADeviceIsNotAStory)
{
    // Both exist, so "does not exist" would be untrue; reading either would never end.
    ASSERT_EQ(::mkfifo((folder / "pipe.db").c_str(), 0600), 0);
    // The story's name is a symbolic link, so the kind of file has to be judged by what the link
    // leads to.
    fs::create_symlink("/dev/zero", folder / "zero.db");
    for (const char* name : { "pipe.db", "zero.db" }) {
        // Three subcommands are tried, since reading the story, a chapter or its history must each
        // be preceded by the check.
        for (const std::vector<std::string>& args : { std::vector<std::string> { "info", name },
                 std::vector<std::string> { "text", name, "第0部第0章" },
                 std::vector<std::string> { "history", name, "第0部第0章" } }) {
            const Result result = Run(args);
            EXPECT_EQ(result.code, 1) << args[0] << " " << name;
            EXPECT_NE(result.err.find("不是普通文件"), std::string::npos) << result.err;
        }
    }
}

TEST_F(VelmoraStoryTest, ExportNamesEveryChapterNotWrittenAndKeepsTheFolderAsGiven)
{
    NewStory();
    std::ofstream(folder / "a.txt", std::ios::binary) << "\xEF\xBB\xBF甲";
    std::ofstream(folder / "b.txt", std::ios::binary) << "乙";
    ASSERT_EQ(Run({ "text", "s.db", "第0部第0章", "--set", "a.txt" }).code, 0);
    ASSERT_EQ(Run({ "text", "s.db", "第1部第3章", "--set", "b.txt" }).code, 0);
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "甲") << "the byte-order mark is skipped";

    fs::create_directory(folder / "my out");
    Result result = Run({ "export", "s.db", "my out" });
    EXPECT_EQ(result.code, 0) << result.err;
    // The story has eight chapters, but just the two with a text become files.
    EXPECT_EQ(result.out, "2 files\n");
    EXPECT_EQ(ReadTextFile((folder / "my out" / "第1部第1章.txt").string()), G("甲"));

    // A folder in the way of one chapter's file.
    fs::create_directory(folder / "other");
    // A folder carrying the name of one chapter's file makes that single write fail while the rest
    // of the export can go on.
    fs::create_directory(folder / "other" / "第2部第4章.txt");
    result = Run({ "export", "s.db", "other" });
    EXPECT_EQ(result.code, 1);
    // The chapter that could be written is still written and counted, although the command ends
    // with code 1.
    EXPECT_EQ(result.out, "1 files\n");
    EXPECT_NE(
        result.err.find("1 章没有写入 other：\n  第2部第4章（文件无法写入）"), std::string::npos)
        << result.err;
}

TEST_F(VelmoraStoryTest, InfoListsTheKeysAndTheEarliestDatesStayValid)
{
    ASSERT_EQ(Run({ "new", "s.db", "--start", "0100-01-01", "--end", "0100-01-03", "--parts", "1",
                      "--chapters", "4" })
                  .code,
        0);
    // (The protagonist's birthday, 18 years earlier, lies before the year 100.)
    const std::string dump = Dump("s.db");
    // Only the text between the two keys is searched: the birthday under people lies before the
    // year 100 and is allowed to look different.
    const std::size_t parts = dump.find("\"parts\"");
    EXPECT_EQ(dump.substr(parts, dump.find("\"people\"") - parts).find("-001"), std::string::npos)
        << dump;
    // The single part ends a day before the story does, leaving 1 day for 4 chapters, or six hours
    // each. The fourth chapter therefore starts at 18:00:00 on 0100-01-01.
    EXPECT_NE(dump.find("\"01000101180000\""), std::string::npos);
    // The columns are part and chapter from 1, the key from 0 and the name. The first row takes 27
    // bytes, so 40 bytes cover it and the start of the second; both sides are cut at the same
    // byte.
    EXPECT_EQ(Run({ "info", "s.db", "--keys" }).out.substr(0, 40),
        std::string("1\t1\t第0部第0章\t第1章\n1\t2\t第0部第1章\t第2章\n").substr(0, 40));
    const std::string help = Run({ "--help" }).out;
    EXPECT_NE(help.find("第0部第0章"), std::string::npos);
    EXPECT_NE(help.find("retime 从 1 数起"), std::string::npos);
    EXPECT_LT(help.rfind("  velmora-story "), help.find("KEY 是")) << "usage lines come first";
}

struct timespec ModificationTime(const fs::path& path)
{
    // Zeroed first, so a failed stat gives time zero instead of random memory.
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

TEST_F(VelmoraStoryTest, ReadingCommandsNeverWriteTheStory)
{
    NewStory();
    std::ofstream(folder / "text.txt", std::ios::binary) << "你好\r\n";
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "text.txt" }).code, 0);
    fs::create_directory(folder / "out");
    const std::string bytes = ReadTextFile(folder / "s.db");
    // File times move in steps of a few milliseconds, so without the pause a write right after
    // this point could leave the same time stamp.
    usleep(20000);
    const struct timespec before = ModificationTime(folder / "s.db");
    // export belongs here as well: it writes to its own folder but must only read the story.
    const std::vector<std::vector<std::string>> reads = {
        { "info", "s.db" },
        { "dump", "s.db" },
        { "text", "s.db", "第0部第1章" },
        { "count", "s.db", "第0部第1章" },
        { "export", "s.db", "out" },
        { "overview", "s.db", "第0部第1章" },
        { "selection", "s.db" },
    };
    // The second round takes away write permission, so the reading commands must also manage
    // without ever asking for it.
    for (bool readOnlyFile : { false, true }) {
        if (readOnlyFile) {
            ASSERT_EQ(::chmod((folder / "s.db").c_str(), 0444), 0);
        }
        for (const auto& args : reads) {
            const Result result = Run(args);
            EXPECT_EQ(result.code, 0) << args[0] << ": " << result.err;
            EXPECT_FALSE(fs::exists(folder / "s.db.journal")) << args[0];
        }
        // EXPECT_TRUE keeps the binary contents of both files out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(ReadTextFile(folder / "s.db") == bytes);
        const struct timespec after = ModificationTime(folder / "s.db");
        EXPECT_TRUE(after.tv_sec == before.tv_sec && after.tv_nsec == before.tv_nsec);
    }
    // The file is still read-only from the second round, so a command that has to write must
    // refuse and say why.
    const Result refused = Run({ "add", "place", "s.db", "江南" });
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("只读"), std::string::npos) << refused.err;
}

TEST_F(VelmoraStoryTest, ADamagedChapterTextIsReportedNeverEmpty)
{
    NewStory();
    std::string body;
    // About 100000 bytes cannot fit in a page of 8192, so the database puts the text on a chain of
    // overflow pages.
    while (body.size() < 100000)
        body += "DAMAGE-ME";
    std::ofstream(folder / "big.txt", std::ios::binary) << body;
    std::ofstream(folder / "small.txt", std::ios::binary) << "好";
    // A first text is stored so that the chapter has an earlier version for --diff 1 to compare
    // with the damaged one.
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "small.txt" }).code, 0);
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "big.txt" }).code, 0);
    ASSERT_EQ(Run({ "text", "s.db", "第0部第2章", "--set", "small.txt" }).code, 0);
    std::string bytes = ReadTextFile(folder / "s.db");
    // Page 0 holds the database's own description and is skipped. An overflow page has 8192 − 26 =
    // 8166 bytes of data, 3 more than a multiple of 9, so about one page in three begins with the
    // marker; damaging those is enough to break the chain. Bytes 8 to 25 are the header after the
    // log position, with the page number, links, length and type.
    for (std::size_t page = 8192; page + 8192 <= bytes.size(); page += 8192)
        if (bytes.compare(page + 26, 9, "DAMAGE-ME") == 0)
            bytes.replace(page + 8, 18, std::string(18, '\x77'));
    WriteTextFile(folder / "s.db", bytes);

    for (const char* command : { "text", "count" }) {
        const Result result = Run({ command, "s.db", "第0部第1章" });
        EXPECT_EQ(result.code, 1) << command;
        // Nothing may be printed, neither the part that could still be read nor a count of it.
        EXPECT_TRUE(result.out.empty()) << command;
        EXPECT_NE(result.err.find("第0部第1章"), std::string::npos) << result.err;
    }
    fs::create_directory(folder / "out");
    const Result exported = Run({ "export", "s.db", "out" });
    EXPECT_EQ(exported.code, 1);
    // The chapter with the small text is exported; the damaged one is named in the message and
    // leaves no file, not even an empty one.
    EXPECT_EQ(exported.out, "1 files\n");
    EXPECT_NE(exported.err.find("1 章没有写入"), std::string::npos) << exported.err;
    EXPECT_EQ(ReadTextFile(folder / "out" / "第1部第3章.txt"), G("好"));
    EXPECT_FALSE(fs::exists(folder / "out" / "第1部第2章.txt"));

    // The book forms, formatting and a diff against the current text refuse it too.
    const std::vector<std::vector<std::string>> others = {
        { "export", "s.db", "book", "--single" },
        { "export", "s.db", "book", "--format", "epub" },
        { "export", "s.db", "book", "--utf8" },
        { "format", "s.db", "第0部第1章" },
        { "format", "s.db" },
        { "history", "s.db", "第0部第1章", "--diff", "1" },
    };
    fs::create_directory(folder / "book");
    for (const auto& args : others) {
        const Result result = Run(args);
        EXPECT_EQ(result.code, 1) << args[0] << " " << args.back() << ": " << result.out;
        EXPECT_NE(result.err.find("第0部第1章"), std::string::npos) << result.err;
    }
    // A book in one file would silently lack a chapter, so it is not written at all. The export
    // with one file per chapter still delivers the sound one, as the last check shows.
    EXPECT_FALSE(fs::exists(folder / "book" / "长篇.txt"));
    EXPECT_FALSE(fs::exists(folder / "book" / "长篇.epub"));
    EXPECT_TRUE(fs::exists(folder / "book" / "第1部第3章.txt"));
}

// Each way an overflow chain can break is refused before the library follows it.
TEST_F(VelmoraStoryTest, ABrokenOverflowChainIsReportedNeverFollowed)
{
    // Copies the number in the machine's own byte order, which is how the database wrote its
    // pages, and without needing an aligned address.
    const auto put32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        std::memcpy(&bytes[at], &value, 4);
    };
    // damage gets the page's offset in the file as well as its number, because links between pages
    // are stored as numbers.
    struct Case {
        const char* what;
        std::function<void(std::string&, std::size_t page, std::uint32_t pgno)> damage;
    };
    // The header fields changed below are the number of the next page at offset 16, the length in
    // use at offset 22 and the page type at offset 25.
    const std::vector<Case> cases = {
        { "next page beyond the file",
            [&](std::string& b, std::size_t page, std::uint32_t) {
                // Page 0x777777 is 7829367, which at 8192 bytes a page lies some 64 GB into the
                // file.
                put32(b, page + 16, 0x777777);
            } },
        { "length beyond the page",
            [](std::string& b, std::size_t page, std::uint32_t) {
                // On a little-endian machine the two bytes read as 0x2000, or 8192, more than the
                // 8166 a page can hold after its header.
                b[page + 22] = '\x00';
                b[page + 23] = '\x20';
            } },
        { "a cycle",
            [&](std::string& b, std::size_t page, std::uint32_t pgno) {
                // The page names itself as the next one, so following the links would never end.
                put32(b, page + 16, pgno);
            } },
        { "not an overflow page",
            [](std::string& b, std::size_t page, std::uint32_t) { b[page + 25] = 5; } },
        // Every page ends the chain: the library would fill the rest of the text with NULs.
        { "cut short",
            [&](std::string& b, std::size_t page, std::uint32_t) { put32(b, page + 16, 0); } },
    };
    NewStory();
    std::ofstream(folder / "big.txt", std::ios::binary) << std::string(50000, 'x');
    ASSERT_EQ(Run({ "text", "s.db", "第0部第1章", "--set", "big.txt" }).code, 0);
    const std::string sound = ReadTextFile(folder / "s.db");
    for (const Case& c : cases) {
        // Each case starts again from the sound bytes, so the damage of one does not carry over to
        // the next.
        std::string bytes = sound;
        // All the letters are x, so a data page matches wherever the text was split. 50000 bytes
        // at 8166 a page need 7 pages, and each gets the same damage.
        for (std::size_t page = 8192; page + 8192 <= bytes.size(); page += 8192)
            if (bytes[page + 25] == 7 && bytes.compare(page + 26, 9, "xxxxxxxxx") == 0)
                c.damage(bytes, page, static_cast<std::uint32_t>(page / 8192));
        WriteTextFile(folder / "s.db", bytes);
        const Result result = Run({ "text", "s.db", "第0部第1章" });
        EXPECT_EQ(result.code, 1) << c.what;
        EXPECT_TRUE(result.out.empty()) << c.what;
        EXPECT_NE(result.err.find("第0部第1章"), std::string::npos) << c.what << ": " << result.err;
    }
    WriteTextFile(folder / "s.db", sound);
    // With the sound bytes back the full text is readable again, so the refusals came from the
    // damage and not from the way the file was rewritten.
    EXPECT_EQ(Run({ "text", "s.db", "第0部第1章" }).out.size(), 50000u);
}

TEST_F(VelmoraStoryTest, ABrokenChainOfTheStoryBlockIsRefusedAsDamaged)
{
    NewStory();
    std::string bytes = ReadTextFile(folder / "s.db");
    // Without chapter texts every overflow page holds the block; break the chain at its first.
    for (std::size_t page = 8192; page + 8192 <= bytes.size(); page += 8192) {
        // Type 7 marks an overflow page. Breaking a single page is enough, so the loop stops at
        // the first.
        if (bytes[page + 25] == 7) {
            const std::uint32_t beyond = 0x777777;
            std::memcpy(&bytes[page + 16], &beyond, 4);
            bytes[page + 22] = '\x00'; // and a length past the page's end
            bytes[page + 23] = '\x77';
            break;
        }
    }
    WriteTextFile(folder / "s.db", bytes);
    const Result result = Run({ "info", "s.db" });
    EXPECT_EQ(result.code, 1);
    // The story block is needed for any command, so here the whole file is called damaged, while a
    // broken chapter text is reported by its key.
    EXPECT_NE(result.err.find("损坏"), std::string::npos) << result.err;
}

TEST_F(VelmoraStoryTest, NewOnAFullDiskReportsItAndLeavesNothing)
{
    fs::create_directory(folder / "small");
    TmpfsMount mount((folder / "small").string(), 30);
    // Without the right to mount there is no small disk to fill, so the test is skipped instead of
    // failing.
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const Result result = Run({ "new", "small/s.db", "--title", "长篇" });
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("磁盘空间不足"), std::string::npos) << result.err;
    // The folder is checked while the small disk is still mounted, so a partly written story or a
    // leftover journal would be seen.
    EXPECT_TRUE(fs::is_empty(folder / "small"));
}

TEST_F(VelmoraStoryTest, ADatabaseThatIsNotAStorySaysSo)
{
    // Makes a valid database without the story's records, so it opens without error and has to be
    // refused by its contents, unlike a file of notes or noise.
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    ASSERT_EQ(
        db.open(nullptr, (folder / "other.db").c_str(), nullptr, DB_BTREE, DB_CREATE, 0644), 0);
    Dbt key(const_cast<char*>("k"), 1), value(const_cast<char*>("v"), 1);
    ASSERT_EQ(db.put(nullptr, &key, &value, 0), 0);
    // Closing writes the record to disk and gives up the file before the command opens it.
    db.close(0);
    const Result result = Run({ "info", "other.db" });
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("不是有效的故事文件"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("另一个程序"), std::string::npos) << result.err;
}

// Two English words in a row ("cannot read"): option names, placeholders and single words such
// as UTF-8 or GBK are not counted.
bool HasEnglishWords(const std::string& line)
{
    // A word needs two or more letters, nothing but letters and at least one in lower case. GBK
    // fails for lack of lower case, UTF-8 for its hyphen and digit, a lone D for its length and
    // --life for its leading hyphen.
    const auto isWord = [](const std::string& token) {
        if (token.size() < 2 || token.front() == '-')
            return false;
        bool lower = false;
        for (const char c : token) {
            // The cast is needed because the bytes of Chinese text can be negative as char, which
            // isalpha does not accept.
            if (!std::isalpha(static_cast<unsigned char>(c)))
                return false;
            lower = lower || std::islower(static_cast<unsigned char>(c));
        }
        return lower;
    };
    std::istringstream tokens(line);
    std::string previous;
    std::string token;
    while (tokens >> token) {
        // previous is empty at the first token and so is no word. For "cannot read" the second
        // token finds a word before it and the line counts as English.
        if (isWord(previous) && isWord(token))
            return true;
        previous = token;
    }
    return false;
}

// What a refused command says is Chinese, whichever subcommand refuses and why.
TEST_F(VelmoraStoryTest, RefusalsAreSaidInChinese)
{
    NewStory();
    fs::create_directory(folder / "notes");
    // A manuscript without chapter headings, for the import that has to be refused.
    std::ofstream(folder / "none.txt") << "没有标题的稿件\n";
    // Covers wrong command lines as well as requests refused because of the story, a file or a
    // folder, since these messages can come from different places.
    const std::vector<std::vector<std::string>> refused = {
        { "frob", "s.db" },
        { "new", "s.db" },
        { "add", "person", "s.db", "王五" },
        { "add", "place", "s.db", "王五", "--colour", "red" },
        { "add", "place", "s.db", "京城" },
        { "add", "person", "s.db", "王五", "--life", "2013-02-30", "2014-01-01" },
        { "remove", "person", "s.db", "王五" },
        { "text", "s.db", "第0部第0章", "--set", "absent.txt" },
        { "text", "s.db", "第0部第0章", "--set", "notes" },
        { "overview", "s.db", "第9部第9章" },
        { "retime", "s.db", "3", "2014-01-01" },
        { "add", "chapter", "s.db", "1", "--after", "9" },
        { "move", "part", "s.db", "1" },
        { "history", "s.db", "第0部第0章", "--show", "1", "--diff", "1" },
        { "history", "s.db", "第0部第0章", "--show", "abc" },
        { "export", "s.db", "out", "--format", "pdf" },
        { "export", "s.db", "out", "--traditional", "--simplified" },
        { "import", "s.db", "none.txt" },
        { "import", "s.db", "notes" },
        { "format", "s.db", "无此章" },
        { "find", "s.db", "" },
        { "replace", "s.db", "a", "b", "--no-such-option" },
        { "stats", "s.db", "--days", "0" },
    };
    for (const std::vector<std::string>& args : refused) {
        const Result result = Run(args);
        // Either failure code will do here, as both kinds of refusal are in the list.
        EXPECT_NE(result.code, 0) << args[0] << " " << args[1];
        // Just the first line is judged, so usage text below it may contain English. Without a
        // line break, find gives npos and the whole message is taken.
        const std::string line = result.err.substr(0, result.err.find('\n'));
        EXPECT_FALSE(line.empty()) << args[0] << " " << args[1];
        EXPECT_FALSE(HasEnglishWords(line)) << line;
    }
}

} // namespace
