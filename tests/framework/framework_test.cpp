/*
 * Starts and stops the framework against throwaway config files, then exercises the device
 * registry alone. The fixture makes a temporary folder the working directory before Init, and the
 * tests read the results through process-wide holders. Since those holders outlive a test, each
 * one that calls Init in this process ends with Fini. The crash test runs Init in a forked child
 * instead. The registry tests use a local DeviceManager and a device that counts its live
 * instances, so ownership shows up as a number.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/tovask.h"
#include "tests/common/tempdir.h"
#include "tests/common/timelimits.h"
#include "tests/framework/threadcount.h"

using namespace Tovask;

namespace {

// A device that counts its live instances and hands out no circuits.
class CountedDevice : public DevInterface {
public:
    CountedDevice() { ++alive; }
    ~CountedDevice() override { --alive; }
    // Sets err to 7, which differs from the manager's own failure code 1, so a test can tell who
    // reported the error.
    CircuitInterface* CreateCircuit(const std::string& arg, int, void*, int* err) override
    {
        lastArg = arg;
        if (err)
            *err = 7;
        return nullptr;
    }
    std::string lastArg;
    static int alive;
};
// Shared by the whole process, so a test must bring it back to 0 or the next count starts off
// wrong.
int CountedDevice::alive = 0;

// Runs the test in a fresh folder holding config.txt with the given content.
class FrameworkTest : public ::testing::Test {
protected:
    // Null leaves the folder without config.txt, while "" still asks for a file with no keys. The
    // folder change must precede Init and affects the whole process. A failed ASSERT here only
    // leaves this helper; the calling test goes on.
    void StartIn(const char* configContent)
    {
        if (configContent)
            WriteTextFile(m_dir.file("config.txt"), configContent);
        ASSERT_EQ(0, chdir(m_dir.path().c_str()));
        ASSERT_EQ(0, MyFrameworkHolder::Instance().Init());
    }
    std::vector<std::string> LogFiles() const
    {
        std::vector<std::string> logs;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        for (const std::string& name : m_dir.names())
            if (name.rfind("log_tovask_", 0) == 0)
                logs.push_back(name);
        return logs;
    }
    TempDir m_dir;
};

} // namespace

TEST_F(FrameworkTest, InitWithoutLogKeyOpensLogFile)
{
    StartIn("/config/system/loglevel 1");
    EXPECT_EQ("true", ConfigHolder::Instance().Get("/config/system/log"));
    // absolute() resolves against the current folder, so this holds only while the test folder is
    // still the working directory.
    EXPECT_EQ(m_dir.file("config.txt"), std::filesystem::absolute(Config::FileName()).string());
    EXPECT_TRUE(LogHolder::Instance().IsOpen());
    EXPECT_EQ(1u, LogFiles().size());
    EXPECT_EQ(1, LogHolder::Instance().Level());
    EXPECT_EQ(1, g_bRunning.load());
    MyFrameworkHolder::Instance().Fini();
    EXPECT_EQ(0, g_bRunning.load());
}

TEST_F(FrameworkTest, MissingConfigFileStillLogs)
{
    StartIn(nullptr);
    EXPECT_TRUE(LogHolder::Instance().IsOpen());
    MyFrameworkHolder::Instance().Fini();
}

TEST_F(FrameworkTest, LogKeyOtherThanTrueMeansNoLogFile)
{
    // Only the case differs from "true", and that is enough to turn the log file off.
    StartIn("/config/system/log TRUE");
    EXPECT_FALSE(LogHolder::Instance().IsOpen());
    EXPECT_TRUE(LogFiles().empty());
    MyFrameworkHolder::Instance().Fini();
}

TEST_F(FrameworkTest, LogLevelOutOfRangeStaysZero)
{
    // 7 is rejected rather than clamped to the nearest level, so the level reads 0.
    StartIn("/config/system/loglevel 7");
    EXPECT_EQ(0, LogHolder::Instance().Level());
    MyFrameworkHolder::Instance().Fini();
}

TEST_F(FrameworkTest, InitRegistersTheThreeDevicesAndFiniEndsPromptlyLeavingNoThread)
{
    const int threadsBefore = ThreadCount();
    StartIn("");
    DeviceManager& devices = DeviceManagerHolder::Instance();
    EXPECT_NE(nullptr, devices.Get(kThreadDevicePath));
    EXPECT_NE(nullptr, devices.Get(kDbDevicePath));
    EXPECT_NE(nullptr, devices.Get(kNetDevicePath));
    // Start an accept thread (port 0: any free port) and use a worker once.
    delete devices.CreateCircuit(kNetDevicePath, "0", 0, nullptr, nullptr);
    {
        // The inner block destroys the worker circuit before threads are counted and before Fini
        // runs.
        std::unique_ptr<CircuitInterface> worker(
            devices.CreateCircuit(kThreadDevicePath, "", 0, nullptr, nullptr));
        ASSERT_TRUE(worker);
        _ThreadTask task(new ThreadFunctor([] {}), 0);
        EXPECT_EQ(0, worker->Write(&task, sizeof task, nullptr));
    }
    // Counts are relative to threadsBefore, so threads the test program already had don't matter.
    EXPECT_EQ(threadsBefore + 9, SettledThreadCount(threadsBefore + 9));

    const auto start = std::chrono::steady_clock::now();
    MyFrameworkHolder::Instance().Fini();
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kPromptSeconds);
    EXPECT_EQ(threadsBefore, SettledThreadCount(threadsBefore));

    // The holder still answers after Fini, but with no devices left; err starts at -1 so that the
    // 1 must come from this call.
    int err = -1;
    EXPECT_EQ(nullptr,
        DeviceManagerHolder::Instance().CreateCircuit(kDbDevicePath, "x.db", 0, nullptr, &err));
    EXPECT_EQ(1, err);
    EXPECT_EQ(0u, DeviceManagerHolder::Instance().Count());
}

TEST_F(FrameworkTest, InitInstallsTheCrashHandlerWithTheConfiguredNames)
{
    std::filesystem::create_directory(m_dir.file("out"));
    // Written here without StartIn, because Init must run only in the child that is going to
    // crash.
    WriteTextFile(m_dir.file("config.txt"),
        "/config/system/dumpname app\n/config/system/outputpath " + m_dir.file("out/") + "\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A zero limit keeps the deliberate abort from leaving a core file.
        rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        // _exit makes the child end normally, which the parent's WIFSIGNALED check then reports as
        // a failure.
        if (chdir(m_dir.path().c_str()) != 0)
            _exit(2);
        MyFrameworkHolder::Instance().Init();
        std::abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The dump must not hide the crash: the parent still has to see death by SIGABRT.
    EXPECT_EQ(SIGABRT, WTERMSIG(status));
    // The log goes to the same folder.
    std::vector<std::string> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("out")))
        if (entry.path().filename().string().rfind("dump_", 0) == 0)
            dumps.push_back(entry.path().filename().string());
    // ASSERT rather than EXPECT, since the next line indexes dumps[0].
    ASSERT_EQ(1u, dumps.size());
    EXPECT_EQ(0u, dumps[0].find("dump_app_")) << dumps[0];
}

TEST(DeviceManagerTest, CircuitRequestsForMissingDevicesFail)
{
    DeviceManager devices;
    int err = -1;
    EXPECT_EQ(nullptr, devices.CreateCircuit("", "arg", 0, nullptr, &err));
    EXPECT_EQ(1, err);
    // Reset so the 1 from the first call can't pass for the second.
    err = -1;
    EXPECT_EQ(nullptr, devices.CreateCircuit("/device/system/none", "arg", 0, nullptr, &err));
    EXPECT_EQ(1, err);
    EXPECT_EQ(nullptr, devices.CreateCircuit("/device/system/none", "arg", 0, nullptr, nullptr));
}

TEST(DeviceManagerTest, RegisterReplacesRefusesAndUnregisters)
{
    {
        DeviceManager devices;
        EXPECT_EQ(0, devices.Register(kDbDevicePath, new CountedDevice));
        // Registering on a taken path deletes the old device: alive goes 1, 2, then back to 1.
        EXPECT_EQ(0, devices.Register(kDbDevicePath, new CountedDevice));
        EXPECT_EQ(1, CountedDevice::alive);

        // The manager owns the device even when it refuses it; otherwise alive would be 2 below.
        EXPECT_EQ(1, devices.Register("", new CountedDevice));
        EXPECT_EQ(1, devices.Register("/device/x", nullptr));
        EXPECT_EQ(1, CountedDevice::alive);

        int err = -1;
        devices.CreateCircuit(kDbDevicePath, "file.db", 0, nullptr, &err);
        EXPECT_EQ(7, err); // the device sets err itself
        EXPECT_EQ("file.db", static_cast<CountedDevice*>(devices.Get(kDbDevicePath))->lastArg);
        EXPECT_EQ(nullptr, devices.Get("/device/system/DB"));

        // Removing an unknown path counts as success; only the empty path gives 1.
        EXPECT_EQ(0, devices.Unregister("/device/never"));
        EXPECT_EQ(1, devices.Unregister(""));
        EXPECT_EQ(0, devices.Unregister(kDbDevicePath));
        EXPECT_EQ(0, CountedDevice::alive);
        // Left registered on purpose, so the count after the block shows that the manager's
        // destructor deletes its devices.
        devices.Register(kNetDevicePath, new CountedDevice);
    }
    EXPECT_EQ(0, CountedDevice::alive);
}
