/*
 * Tests how Config parses its file into key and value pairs, and how Log takes its switch, folder
 * and name from the shared ConfigHolder. Config reads its file while it is constructed, and Log
 * opens its file while it is constructed, so each test puts the settings in place first and
 * creates the object afterwards. The singletons and the file name outlive a single test, so what
 * one test sets is still there for the next in the same process.
 */
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/tovask.h"
#include "tests/common/tempdir.h"

using namespace Tovask;

namespace {

struct ConfigCase {
    const char* name;
    const char* content;
    const char* key;
    const char* expected;
};

void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigFileTest : public ::testing::TestWithParam<ConfigCase> { };

} // namespace

TEST_P(ConfigFileTest, ReadsPairs)
{
    // The name must be set and the file written before Config is constructed, as its constructor
    // does the reading.
    const ConfigCase c = GetParam();
    TempDir dir;
    Config::SetFileName(dir.file("config.txt"));
    WriteTextFile(dir.file("config.txt"), c.content);
    Config config;
    EXPECT_EQ(c.expected, config.Get(c.key));
}

// The file is one run of words split at white space and taken two by two. In SpaceShiftsPairing
// the pairs are (/k1, two) and (words, /k2), and v2 is left without a partner and dropped.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigFileTest,
    ::testing::Values(
        ConfigCase { "OddWordIgnored", "/config/system/log true /config/system/logname",
            "/config/system/logname", "" },
        ConfigCase { "PairBeforeOddWord", "/config/system/log true /config/system/logname",
            "/config/system/log", "true" },
        ConfigCase { "LastValueWins", "/config/system/logname a\n/config/system/logname b\n",
            "/config/system/logname", "b" },
        ConfigCase { "SpaceShiftsPairing", "/k1 two words /k2 v2", "words", "/k2" },
        ConfigCase { "LineBreaksMeanNothing", "/config/system/log\n\t true\r\n/x\fy", "/x", "y" },
        ConfigCase { "RawBytesKept", "/config/system/logname \xd0\xb4\xd7\xf7", // GBK text
            "/config/system/logname", "\xd0\xb4\xd7\xf7" },
        ConfigCase { "EmptyFile", "", "/config/system/log", "" }),
    [](const ::testing::TestParamInfo<ConfigCase>& testInfo) { return testInfo.param.name; });

TEST(ConfigTest, MissingFileGivesEmptyStoreAndMessage)
{
    TempDir dir;
    Config::SetFileName(dir.file("absent.txt"));
    // Capture has to start before the constructor runs, since that is where the message is
    // printed.
    testing::internal::CaptureStdout();
    Config config;
    EXPECT_EQ("Config::Config(), fopen error!\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0u, config.Count());
}

// The holder builds its Config at the first Instance() call, so the second file name comes too
// late to matter. This needs a process in which nothing has used ConfigHolder yet.
TEST(ConfigTest, FileNameChangeAfterFirstAccessReadsNothing)
{
    TempDir dir;
    WriteTextFile(dir.file("a.txt"), "/k a");
    WriteTextFile(dir.file("b.txt"), "/k b");
    Config::SetFileName(dir.file("a.txt"));
    EXPECT_EQ("a", ConfigHolder::Instance().Get("/k"));
    Config::SetFileName(dir.file("b.txt"));
    EXPECT_EQ("a", ConfigHolder::Instance().Get("/k"));
}

// Holds while no earlier test in the process has called SetFileName.
TEST(ConfigTest, DefaultFileName)
{
    EXPECT_EQ("config_tovask.txt", Config::FileName());
}

namespace {

// Config in memory for a Log constructed directly.
void Configure(const std::string& log, const std::string& outputPath, const std::string& name)
{
    Config& config = ConfigHolder::Instance();
    config.Set("/config/system/log", log);
    config.Set("/config/system/outputpath", outputPath);
    config.Set("/config/system/logname", name);
}

} // namespace

TEST(LogTest, FileNameAndLineFormat)
{
    TempDir dir;
    // The folder and the file name are joined with no separator added. On Linux the backslash is
    // an ordinary character, so it ends up inside the file name.
    Configure("true", dir.path() + "/out\\", "app");
    auto log = std::make_unique<Log>();
    ASSERT_TRUE(log->IsOpen());
    const std::string prefix = dir.path() + "/out\\log_app_";
    ASSERT_EQ(prefix, log->FileName().substr(0, prefix.size()));
    EXPECT_TRUE(std::regex_match(
        log->FileName().substr(prefix.size()), std::regex(R"(\d{4}_\d\d_\d\d\.txt)")));

    log->Write("acceptor.open fail");
    // A null text writes no line: the pattern below has to match the whole content and has room
    // for two lines.
    log->Write(static_cast<const char*>(nullptr));
    log->Write("second");
    const std::string content = ReadTextFile(log->FileName());
    EXPECT_TRUE(std::regex_match(content,
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d   error:acceptor\.open fail\r\n)"
                   R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d   error:second\r\n)")))
        << content;
}

TEST(LogTest, DefaultNameAndAppendToExistingFile)
{
    TempDir dir;
    Configure("true", dir.path() + "/", "");
    std::string fileName;
    {
        Log log;
        fileName = log.FileName();
        log.Write("one");
    }
    // 12 is the length of "/log_tovask_", the default name used when logname is empty.
    EXPECT_EQ(dir.path() + "/log_tovask_", fileName.substr(0, dir.path().size() + 12));
    // The first Log has gone out of scope, so its file is closed before the content is replaced
    // here.
    WriteTextFile(fileName, "kept\r\n");
    Log again;
    if (again.FileName() == fileName) { // same day: appended, content kept
        again.Write("two");
        EXPECT_EQ(0u, ReadTextFile(fileName).find("kept\r\n"));
    }
}

TEST(LogTest, LongFileNameIsNotCut)
{
    TempDir dir;
    // Long enough to show a name cut by a short fixed buffer; the date and ".txt" must survive
    // behind it.
    const std::string name(120, 'n');
    Configure("true", dir.path() + "/", name);
    Log log;
    ASSERT_TRUE(log.IsOpen());
    EXPECT_NE(std::string::npos, log.FileName().find(name + "_"));
    EXPECT_EQ(".txt", log.FileName().substr(log.FileName().size() - 4));
}

TEST(LogTest, SwitchIsCaseSensitiveAndReadOnEveryWrite)
{
    TempDir dir;
    Configure("True", dir.path() + "/", "app");
    {
        Log log;
        EXPECT_FALSE(log.IsOpen());
        log.Write("nothing");
        // Switching on later opens nothing: the file is only opened at construction.
        ConfigHolder::Instance().Set("/config/system/log", "true");
        log.Write("nothing");
        EXPECT_FALSE(log.IsOpen());
    }
    // A Log built while the switch is off does not even create an empty file.
    EXPECT_TRUE(dir.names().empty());

    Log log;
    ASSERT_TRUE(log.IsOpen());
    ConfigHolder::Instance().Set("/config/system/log", "false");
    log.Write("silenced");
    EXPECT_TRUE(log.IsOpen());
    // Switching off leaves the file open but drops the text, because Write looks at the switch
    // again.
    EXPECT_EQ("", ReadTextFile(log.FileName()));
}

TEST(LogTest, LevelTakesOnlyZeroAndOneWhileLoggingIsOn)
{
    TempDir dir;
    Configure("true", dir.path() + "/", "app");
    Log log;
    // 2 and -1 are out of range and leave the level as it was, first 0 and then 1.
    log.SetLevel(2);
    EXPECT_EQ(0, log.Level());
    log.SetLevel(1);
    EXPECT_EQ(1, log.Level());
    log.SetLevel(-1);
    EXPECT_EQ(1, log.Level());
    // With the switch at something other than "true", even the valid level 0 is ignored.
    ConfigHolder::Instance().Set("/config/system/log", "no");
    log.SetLevel(0);
    EXPECT_EQ(1, log.Level());
}

TEST(LogTest, UnopenableFileReportsOnStandardOutput)
{
    TempDir dir;
    Configure("true", dir.path() + "/missing/", "app");
    testing::internal::CaptureStdout();
    Log log;
    EXPECT_EQ("Log::Log(), fopen error!\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(log.IsOpen());
    // Writing to a Log whose file did not open must simply return.
    log.Write("dropped");
}
