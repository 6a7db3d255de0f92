// velmora-story fed what an attacker would send: patterns that crash or hang a backtracking
// matcher, names holding control characters, records and manuscripts beyond the size bound.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/common/storycommand.h"
#include "tests/common/timelimits.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

// Copies are counted, not bytes: Repeat("字", 30) is 30 characters but 90 bytes of UTF-8. times
// must not be negative, because the cast to size_t would turn it into a huge reservation.
std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Each test starts with its own folder and a fresh s.db of one part with two chapters, whose keys
// count from zero: 第0部第0章 and 第0部第1章. The tests fill those two with SetText and then judge
// commands by exit code, output and the files left in the folder.
class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder or its story.
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(Run({ "new", "s.db", "--parts", "1", "--chapters", "2" }).code, 0);
    }

    Result Run(const std::vector<std::string>& args)
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a command opens it. Binary mode keeps CR and LF as given.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    void SetText(const std::string& key, const std::string& text)
    {
        // The same t.txt is overwritten by each call and stays behind with the last text, which a
        // later --set can use again. A failed ASSERT here leaves only this helper, not the calling
        // test.
        Write("t.txt", text);
        ASSERT_EQ(Run({ "text", "s.db", key, "--set", "t.txt" }).code, 0) << key;
    }

    TempDir m_dir;
    fs::path folder;
};

TEST_F(HostileInputTest, PatternsAnswerOnLongTexts)
{
    SetText("第0部第0章", Repeat("字", 50000));
    // The final 。 stands between the run and the end of the text, so a pattern ending in $ must
    // fail here while it matches the first chapter.
    SetText("第0部第1章", Repeat("字", 30) + "。");
    const auto start = std::chrono::steady_clock::now();

    const Result found = Run({ "find", "s.db", "字+", "--regex" });
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_EQ(found.out.rfind("第0部第0章:1:1: ", 0), 0u) << found.out.substr(0, 100);
    EXPECT_NE(found.out.find("第0部第1章:1:1: "), std::string::npos);

    // Each chapter is one unbroken run, so the greedy pattern gives one match per chapter, two in
    // all. The dry run leaves the runs in place for the nested search below.
    const Result dry = Run({ "replace", "s.db", "字+", "文", "--regex", "--dry-run" });
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("2 replacements in 2 chapters (dry run"), std::string::npos)
        << dry.out.substr(dry.out.size() - std::min<std::size_t>(dry.out.size(), 200));

    // Exponential for a backtracking matcher: 2^30 ways to split the run, none ends the text.
    const Result nested = Run({ "find", "s.db", "(字+)+$", "--regex" });
    EXPECT_EQ(nested.code, 0) << nested.err;
    EXPECT_NE(nested.out.find("第0部第0章"), std::string::npos);
    EXPECT_EQ(nested.out.find("第0部第1章"), std::string::npos);

    Write("m.txt", "## " + Repeat("长", 10000) + "\n正文\n## 二\n正文二\n");
    const Result imported = Run({ "import", "s.db", "m.txt", "--pattern", "##.*" });
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("2 chapters imported"), std::string::npos) << imported.out;

    // One limit covers the four commands since start; filling the chapters is left out of the
    // time.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), kPromptSeconds);
}

TEST_F(HostileInputTest, PatternsRefusedWithAChineseReason)
{
    // 林林 is what (林)\1 describes, so the failures below come from refusing the pattern and not
    // from a text that lacks a match.
    SetText("第0部第0章", "林林");
    // The whole database is kept as bytes after the last wanted write, so the comparison at the
    // end shows any change by the refused replace or import.
    const std::string before = ReadTextFile(folder / "s.db");
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "find", "s.db", "(林)\\1", "--regex" },
            { "replace", "s.db", "(林)\\1", "x", "--regex" } }) {
        const Result refused = Run(args);
        EXPECT_EQ(refused.code, 1) << args[0];
        EXPECT_NE(refused.err.find("正则表达式不支持反向引用“\\1”"), std::string::npos)
            << refused.err;
        EXPECT_TRUE(refused.out.empty()) << refused.out;
    }
    Write("m.txt", "# 一\n正文\n");
    const Result import = Run({ "import", "s.db", "m.txt", "--pattern", "#(.)\\1" });
    EXPECT_EQ(import.code, 1);
    EXPECT_NE(import.err.find("反向引用"), std::string::npos) << import.err;
    // The pattern is short to type but asks for a thousand copies of the class of all Unicode
    // letters, so the limit that it meets is on the size of the pattern's expansion, not on its
    // length.
    const Result large = Run({ "find", "s.db", "\\pL{1000}", "--regex" });
    EXPECT_EQ(large.code, 1);
    EXPECT_NE(large.err.find("正则表达式太大"), std::string::npos) << large.err;
    EXPECT_EQ(ReadTextFile(folder / "s.db"), before);
}

// A name holding ESC, CR and LF (gbkHex takes any bytes) never reaches the terminal or the file
// system raw.
TEST_F(HostileInputTest, NamesReachTerminalAndFilesPlain)
{
    // The names are changed by dumping the story, editing the JSON and loading it back through
    // standard input. The chapter keys stay as they were, so SetText still finds both chapters
    // afterwards.
    nlohmann::json story = nlohmann::json::parse(Run({ "dump", "s.db" }).out);
    // "a", SOH, ESC "[31m", LF, CR, "?", "CON"
    story["parts"][0]["chapters"][0]["name"] = { { "gbkHex", "61011b5b33316d0a0d3f434f4e" } };
    story["parts"][0]["chapters"][1]["name"] = { { "gbkHex", "6131b0d9a1a31b" } }; // a1百。ESC
    story["title"] = { { "gbkHex", "434f4e" } }; // CON
    const std::string json = story.dump();
    ASSERT_EQ(RunStoryCommand(VELMORA_STORY_COMMAND, folder, { "load", "s.db" }, &json).code, 0);
    SetText("第0部第0章", "一");
    SetText("第0部第1章", "二");

    // The doubled backslashes expect visible text such as \x1b, four plain characters in place of
    // one control byte. Printable characters, including ? and 百, pass unchanged.
    const Result keys = Run({ "info", "s.db", "--keys" });
    EXPECT_EQ(keys.out,
        "1\t1\t第0部第0章\ta\\x01\\x1b[31m\\x0a\\x0d?CON\n"
        "1\t2\t第0部第1章\ta1百。\\x1b\n");
    EXPECT_NE(Run({ "info", "s.db" }).out.find("title: CON\n"), std::string::npos);
    const Result found = Run({ "find", "s.db", "二" });
    EXPECT_EQ(found.out, "第0部第1章:1:1: 二\n");

    // A text goes to a file or pipe as stored, to a terminal escaped.
    SetText("第0部第1章", "二\x1b]0;title\x07\r\n三");
    EXPECT_EQ(Run({ "text", "s.db", "第0部第1章" }).out, "二\x1b]0;title\x07\r\n三");
    // script runs the command on a pseudo-terminal, which a pipe or a redirected file is not.
    // Where the tool is not installed, this half of the check is left out.
    if (std::system("command -v script >/dev/null") == 0) {
        const std::string onTerminal = "cd '" + folder.string()
            + "' && VELMORA_HOME=home script -qec \"" + VELMORA_STORY_COMMAND
            + " text s.db 第0部第1章\" /dev/null >tty.txt";
        // The -e option makes script return the exit status of the command it ran, so this also
        // fails when the text command itself fails.
        ASSERT_EQ(std::system(onTerminal.c_str()), 0);
        // (The terminal itself writes each line feed as CR LF.)
        EXPECT_EQ(ReadTextFile(folder / "tty.txt"), "二\\x1b]0;title\\x07\r\r\n三");
    }

    fs::create_directory(folder / "out");
    ASSERT_EQ(Run({ "export", "s.db", "out" }).code, 0);
    // A directory is listed in no particular order; the set makes the comparison independent of it
    // and also catches surplus files.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
        files.insert(entry.path().filename().string());
    // SOH and ESC leave no trace in the file name, while LF, CR and ? together come out as one
    // underscore. The printable rest of the escape sequence, [31m, stays.
    EXPECT_EQ(files, (std::set<std::string> { "第1部a[31m_CON.txt", "第1部a1百。.txt" }));
    fs::create_directory(folder / "book");
    const Result book = Run({ "export", "s.db", "book", "--single" });
    ASSERT_EQ(book.code, 0) << book.err;
    // CON is a reserved device name on Windows, so the title gets an underscore in front when it
    // alone names the file. The chapter files above need none, as they begin with 第1部.
    EXPECT_TRUE(fs::exists(folder / "book" / "_CON.txt")) << book.out;
}

// The limit lowered for the commands run here, so that no test writes 64 MB.
class ChapterLimitOf {
public:
    // The variable belongs to the whole test process and is inherited by the commands it starts.
    // The destructor removes it instead of restoring an earlier value, so two of these objects
    // must not overlap.
    explicit ChapterLimitOf(const char* bytes) { ::setenv("VELMORA_CHAPTER_LIMIT", bytes, 1); }
    ~ChapterLimitOf() { ::unsetenv("VELMORA_CHAPTER_LIMIT"); }
};

TEST_F(HostileInputTest, ATextBeyondTheLimitIsReportedByEveryReader)
{
    SetText("第0部第0章", "短");
    SetText("第0部第1章", std::string(600, 'a'));
    // This must come after the SetText calls: with the limit already at 500, saving the 600 bytes
    // would be refused and there would be no oversized chapter to read.
    const ChapterLimitOf limit("500");
    fs::create_directory(folder / "out");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string refused = "章节“第0部第1章”的正文有 600 字节，超过了 500 字节 的上限";
    // Most readers name the chapter by its key, 第0部第1章, counted from zero. The export names the
    // same chapter by position, 第1部第2章, counted from one, and calls its text damaged.
    const std::vector<Case> cases = {
        { { "text", "s.db", "第0部第1章" }, refused },
        { { "count", "s.db", "第0部第1章" }, refused },
        { { "count", "s.db" }, refused },
        { { "find", "s.db", "a" }, refused },
        { { "replace", "s.db", "a", "b" }, refused },
        { { "export", "s.db", "out" }, "第1部第2章（保存的正文已损坏）" },
    };
    for (const Case& test : cases) {
        const Result result = Run(test.args);
        EXPECT_EQ(result.code, 1) << test.args[0];
        EXPECT_NE(result.err.find(test.says), std::string::npos) << result.err;
    }
    EXPECT_EQ(Run({ "text", "s.db", "第0部第0章" }).out, "短");
    const Result stored = Run({ "text", "s.db", "第0部第0章", "--set", "t.txt" });
    EXPECT_EQ(stored.code, 1) << "t.txt holds the 600 bytes";
    EXPECT_NE(stored.err.find("没有保存"), std::string::npos) << stored.err;
    // A file that cannot be one chapter is not read on (500 bytes of GBK take at most 753 of
    // UTF-8).
    Write("big.txt", std::string(800, 'a'));
    // The same 800 bytes serve as the file and as standard input, which "-" selects. They exceed
    // the 753 bytes that a chapter of the lowered limit could need in UTF-8.
    const std::string input(800, 'a');
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "count", "--file", "big.txt" }, { "count", "--file", "-" } }) {
        const Result unread = RunStoryCommand(VELMORA_STORY_COMMAND, folder, args, &input);
        EXPECT_EQ(unread.code, 1) << args[2];
        EXPECT_NE(unread.err.find("超过了一章正文 500 字节 的上限，没有读取"), std::string::npos)
            << unread.err;
    }
}

TEST_F(HostileInputTest, AManuscriptChapterBeyondTheLimitIsRefusedByItsHeading)
{
    const std::string before = ReadTextFile(folder / "s.db");
    // Only the second chapter is too long: 600 characters of two GBK bytes each make 1200 bytes
    // against a limit of 1000. The short chapters around it must not be imported either.
    Write("m.txt", "第一章 开端\n正文\n第二章 太长\n" + Repeat("长", 600) + "\n第三章\n尾\n");
    const ChapterLimitOf limit("1000");
    for (const char* dryRun : { "--dry-run", "--part" }) {
        std::vector<std::string> args { "import", "s.db", "m.txt", dryRun };
        // --part takes a value and --dry-run does not, so the part number is added only for the
        // real import.
        if (args.back() == "--part")
            args.push_back("1");
        const Result refused = Run(args);
        EXPECT_EQ(refused.code, 1) << dryRun;
        EXPECT_NE(refused.err.find("章节“第二章 太长”的正文超过了 1000 字节 的上限，没有导入"),
            std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(ReadTextFile(folder / "s.db"), before);
    EXPECT_EQ(Run({ "import", "new.db", "m.txt" }).code, 1);
    EXPECT_FALSE(fs::exists(folder / "new.db")) << "no story made for a refused manuscript";
}

// The peak memory (kB) of the command run with args. A forked child counts the pages of this
// process too, so compare two runs.
long PeakKilobytes(const fs::path& folder, const std::vector<std::string>& args)
{
    // The pointers in argv lead into these strings, so words must not change once they are
    // collected. execv also needs the null pointer at the end of the list.
    std::vector<std::string> words { VELMORA_STORY_COMMAND };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Built before the fork and kept alive, because putenv stores the pointer itself and not a
    // copy. It is called in the child only, so the test's own environment stays as it was.
    const std::string home = "VELMORA_HOME=" + (folder / "home").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::putenv(const_cast<char*>(home.c_str()));
        // The child leaves with _exit, so that it neither flushes the stdio buffers copied from
        // the test process nor runs its exit handlers.
        if (::chdir(folder.c_str()) != 0 || !::freopen("/dev/null", "w", stdout))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // wait4 reports the usage of this one child, whereas getrusage for children would give the
    // largest of all those waited for so far. A result of -1 means that no usable figure was
    // obtained.
    int status = 0;
    rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// The manuscript is never held whole: reading 40 MB of it takes far less memory than its size.
TEST_F(HostileInputTest, AManuscriptIsReadALineAtATime)
{
    {
        std::ofstream out(folder / "m.txt", std::ios::binary);
        // A line is 1000 characters of three bytes and a line feed, 3001 bytes. With 350 lines in
        // each of 40 chapters that is 42,014,000 bytes, just above the 41,943,040 of 40 MB checked
        // below.
        const std::string line = Repeat("甲乙丙丁戊己庚辛壬癸", 100) + "\n";
        for (int chapter = 1; chapter <= 40; ++chapter) {
            out << "第" << chapter << "章 标题\n";
            for (int i = 0; i < 350; ++i)
                out << line;
        }
    }
    ASSERT_GT(fs::file_size(folder / "m.txt"), 40u << 20);
    // The --version run carries the same inherited pages but does hardly any work, so subtracting
    // it leaves roughly what the import itself needs. The bound is 16 MB, in kB.
    const long idle = PeakKilobytes(folder, { "--version" });
    const long importing = PeakKilobytes(folder, { "import", "new.db", "m.txt", "--dry-run" });
    ASSERT_GT(idle, 0);
    ASSERT_GT(importing, 0);
    EXPECT_LT(importing - idle, 16 * 1024) << "kB more at the peak";
}

} // namespace
