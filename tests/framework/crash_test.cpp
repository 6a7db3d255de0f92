#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QThread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/tovask.h"
#include "tests/common/tempdir.h"

using namespace Tovask;

namespace {

// An exception that reaches a noexcept boundary ends in std::terminate.
void ThrowingNoexcept()
{
    std::function<void()> thrower = [] { throw std::runtime_error("lost"); };
    [&thrower]() noexcept { thrower(); }();
}

// Deep enough to overflow any stack; the volatile limit keeps the recursion from looking endless.
volatile int g_depthLimit = 1 << 30;
int Recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depthLimit)
        return frame[0];
    return Recurse(depth + 1) + frame[0];
}

// Runs crash in a child process whose dumps go to outputPath; the child's wait status.
int CrashChild(
    const std::string& outputPath, const std::string& dumpName, const std::function<void()>& crash)
{
    const pid_t child = fork();
    if (child == 0) {
        rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        ConfigHolder::Instance().Set("/config/system/outputpath", outputPath);
        ConfigHolder::Instance().Set("/config/system/dumpname", dumpName);
        CrashDumpFilter::Install();
        crash();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

struct CrashCase {
    const char* name;
    int signal;
    std::function<void()> crash;
    const char* reason;
    bool fromSignal = true; // false: std::terminate, which has no saved context
};

void PrintTo(const CrashCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrashDumpTest : public ::testing::TestWithParam<CrashCase> { };

} // namespace

TEST_P(CrashDumpTest, WritesOneDumpAndEndsWithTheSignal)
{
    const CrashCase& c = GetParam();
    TempDir dir;
    const int status = CrashChild(dir.path() + "/", "app", c.crash);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(c.signal, WTERMSIG(status));

    const auto names = dir.names();
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(dump_app_\d{4}(_\d\d){5}\.dmp)")))
        << names[0];
    const auto mode = std::filesystem::status(dir.file(names[0])).permissions();
    EXPECT_EQ(std::filesystem::perms::none,
        mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    const std::string dump = ReadTextFile(dir.file(names[0]));
    EXPECT_NE(std::string::npos, dump.find("signal: " + std::to_string(c.signal) + " (")) << dump;
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\nthread: \d+\nthread name: \S+\n)")))
        << dump;
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\ntime: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)")));
    const auto trace = dump.find("backtrace:\n");
    ASSERT_NE(std::string::npos, trace);
    EXPECT_TRUE(std::regex_search(dump.substr(trace), std::regex(R"(^backtrace:\n.+\n)")))
        << "empty backtrace";
    // The map that gives the frames' addresses their files.
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\nmemory map:\n[0-9a-f]+-[0-9a-f]+ )")));
    // A signal handler is given the saved context, which names the interrupted instruction.
    if (c.fromSignal) {
        EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\ninstruction: 0x[0-9a-f]+\n)"))) << dump;
    }
    if (c.reason) {
        EXPECT_NE(std::string::npos, dump.find(c.reason)) << dump;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashDumpTest,
    ::testing::Values(CrashCase { "NullWrite", SIGSEGV,
                          [] { *static_cast<volatile int*>(nullptr) = 1; }, "address: 0x0\n" },
        CrashCase { "Abort", SIGABRT, [] { std::abort(); }, nullptr },
        CrashCase {
            "Terminate", SIGABRT, [] { ThrowingNoexcept(); }, "uncaught exception: lost", false },
        CrashCase { "Trap", SIGILL, [] { __builtin_trap(); }, nullptr },
        CrashCase { "RaisedFpe", SIGFPE, [] { raise(SIGFPE); }, nullptr },
        CrashCase { "RaisedBus", SIGBUS, [] { raise(SIGBUS); }, nullptr },
        CrashCase { "StackOverflow", SIGSEGV, [] { Recurse(0); }, nullptr },
        CrashCase { "OtherThread", SIGSEGV,
            [] {
                std::thread worker([] { *static_cast<volatile int*>(nullptr) = 2; });
                worker.join();
            },
            nullptr },
        // A thread has no signal stack of its own unless it is given one: without it the
        // handler cannot run on the exhausted stack and the process ends without a dump.
        CrashCase { "StackOverflowOnAFrameworkWorker", SIGSEGV,
            [] {
                g_bRunning = 1;
                Thread worker;
                worker.Post(new ThreadFunctor([] { Recurse(0); }));
                worker.WaitIdle();
            },
            nullptr },
        CrashCase { "StackOverflowOnAnyThread", SIGSEGV,
            [] {
                std::thread worker([] { Recurse(0); });
                worker.join();
            },
            nullptr },
        // Started inside a shared library, as Qt's and the HTML engine's threads are.
        CrashCase { "StackOverflowOnAQtThread", SIGSEGV,
            [] {
                std::unique_ptr<QThread> worker(QThread::create([] { Recurse(0); }));
                worker->start();
                worker->wait();
            },
            nullptr }),
    [](const ::testing::TestParamInfo<CrashCase>& testInfo) { return testInfo.param.name; });

TEST(CrashDumpFileTest, MissingOutputFolderWritesNothingAndStillEnds)
{
    TempDir dir;
    const int status = CrashChild(
        dir.path() + "/missing/", "app", [] { *static_cast<volatile int*>(nullptr) = 1; });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(status));
    EXPECT_TRUE(dir.names().empty());
}

TEST(CrashDumpFileTest, LongPathIsNotCut)
{
    TempDir dir;
    const std::string deep
        = dir.path() + "/" + std::string(200, 'a') + "/" + std::string(100, 'b') + "/";
    std::filesystem::create_directories(deep);
    const int status = CrashChild(deep, std::string(60, 'n'), [] { std::abort(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    int dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(deep)) {
        EXPECT_EQ(0u, entry.path().filename().string().find("dump_" + std::string(60, 'n') + "_"));
        ++dumps;
    }
    EXPECT_EQ(1, dumps);
}

TEST(CrashDumpFileTest, DefaultNameInCurrentFolderAndSameSecondOverwrites)
{
    TempDir dir;
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    CrashChild("", "", [] { raise(SIGFPE); });
    CrashChild("", "", [] { raise(SIGBUS); });
    const auto names = dir.names();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names)
        EXPECT_EQ(0u, name.find("dump_tovask_")) << name;
    if (names.size() == 1) // both in one second: the second replaced the first
        EXPECT_NE(std::string::npos, ReadTextFile(dir.file(names[0])).find("(SIGBUS)"));
    else
        EXPECT_EQ(2u, names.size());
}

TEST(CrashDumpFileTest, ThreadCrashingDuringADumpLetsItFinish)
{
    TempDir dir;
    const int status = CrashChild(dir.path() + "/", "app", [&dir] {
        std::thread first([] { *static_cast<volatile int*>(nullptr) = 1; });
        // Crash as soon as the first thread has created its dump file.
        while (dir.names().empty()) { }
        __builtin_trap();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(status)); // the first crash ends the process
    const auto names = dir.names();
    ASSERT_EQ(1u, names.size());
    const std::string dump = ReadTextFile(dir.file(names[0]));
    EXPECT_NE(std::string::npos, dump.find("(SIGSEGV)")) << dump;
    const auto trace = dump.find("backtrace:\n");
    ASSERT_NE(std::string::npos, trace) << dump;
    EXPECT_GT(dump.size(), trace + 12) << "dump cut short";
}

TEST(CrashDumpFileTest, NameFollowsASummerTimeChangeAfterInstall)
{
    // A zone one hour ahead in summer time, which starts two seconds from now and ends the day
    // after tomorrow: longer than a day whatever the hour (real zones keep it for months).
    const std::time_t change = std::time(nullptr) + 2;
    std::tm utc {};
    gmtime_r(&change, &utc);
    if (utc.tm_yday >= 363)
        GTEST_SKIP() << "the zone rule below needs the day after tomorrow in the same year";
    char zone[96];
    std::snprintf(zone, sizeof zone, "STD0SUM-1,%d/%02d:%02d:%02d,%d/23", utc.tm_yday, utc.tm_hour,
        utc.tm_min, utc.tm_sec, utc.tm_yday + 2);
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", zone, 1);
    tzset();

    TempDir dir;
    const int status = CrashChild(dir.path() + "/", "app", [change] {
        while (std::time(nullptr) <= change)
            usleep(20000);
        std::abort();
    });
    const std::time_t end = std::time(nullptr);
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    ASSERT_TRUE(WIFSIGNALED(status));
    const auto names = dir.names();
    ASSERT_EQ(1u, names.size());
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        names[0], parts, std::regex(R"(dump_app_(\d{4})_(\d\d)_(\d\d)_(\d\d)_(\d\d)_(\d\d)\.dmp)")))
        << names[0];
    std::tm named {};
    named.tm_year = std::stoi(parts[1]) - 1900;
    named.tm_mon = std::stoi(parts[2]) - 1;
    named.tm_mday = std::stoi(parts[3]);
    named.tm_hour = std::stoi(parts[4]);
    named.tm_min = std::stoi(parts[5]);
    named.tm_sec = std::stoi(parts[6]);
    const std::time_t crashUtc = timegm(&named) - 3600; // summer time is an hour ahead
    EXPECT_GE(crashUtc, change) << names[0];
    EXPECT_LE(crashUtc, end) << names[0];
}
