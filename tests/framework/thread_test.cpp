/*
 * Exercises ThreadDevice, a pool that lends out worker threads as circuits. Writing a task record
 * to a circuit queues the task on its worker, and destroying the circuit waits for the queued work
 * and returns the worker to the pool. The tests cover reuse, order, task ownership, exceptions and
 * shutdown. Workers also depend on the global g_bRunning, which the fixture holds at 1 during each
 * test.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tovask.h"
#include "tests/common/tempdir.h"
#include "tests/common/timelimits.h"
#include "tests/framework/threadcount.h"

using namespace Tovask;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The name and mode are arbitrary, and err must still be 0. The tests declare the device before
// the circuit, so the circuit is released while its device still exists.
std::unique_ptr<ThreadCircuit> Borrow(ThreadDevice& device)
{
    int err = -1;
    auto circuit = std::unique_ptr<ThreadCircuit>(
        static_cast<ThreadCircuit*>(device.CreateCircuit("ignored", 5, nullptr, &err)));
    EXPECT_EQ(0, err);
    return circuit;
}

// An accepted Write takes the task out of the record and leaves null there, so the local record
// can go out of scope while the task is still queued. A refused task stays with the record.
template <class Work> int Give(CircuitInterface& circuit, Work work, int priority = 0)
{
    _ThreadTask record(new ThreadFunctor(work), priority);
    return circuit.Write(&record, sizeof record, nullptr);
}

class ThreadDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { g_bRunning = 1; }
    void TearDown() override { g_bRunning = 0; }
};

} // namespace

TEST_F(ThreadDeviceTest, PoolHandsOutDistinctWorkersGrowsAndReusesLastReturned)
{
    ThreadDevice device;
    EXPECT_EQ(8u, device.IdleCount());
    std::vector<std::unique_ptr<ThreadCircuit>> circuits;
    // The ninth loan exceeds the eight initial workers, so the pool has to grow.
    for (int i = 0; i < 9; ++i)
        circuits.push_back(Borrow(device));
    EXPECT_EQ(0u, device.IdleCount());
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < i; ++j)
            ASSERT_NE(circuits[i]->Worker(), circuits[j]->Worker());

    Thread* returned = circuits[3]->Worker();
    circuits[3].reset();
    EXPECT_EQ(1u, device.IdleCount());
    auto again = Borrow(device);
    EXPECT_EQ(returned, again->Worker());
    // Eight circuits are left in the vector, as slot 3 is already empty. With the one released
    // next, all nine workers are idle: the added worker is kept.
    circuits.clear();
    again.reset();
    EXPECT_EQ(9u, device.IdleCount());
}

TEST_F(ThreadDeviceTest, TasksOfOneCircuitRunInOrderOnOneThread)
{
    ThreadDevice device;
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> runs;
    auto task = [&](int n) {
        // n is captured by value because the outer call has returned by the time the task runs.
        // The 50 ms pause in task 1 would let task 2 record first if the two ran side by side.
        return [&, n] {
            std::this_thread::sleep_for(std::chrono::milliseconds(n == 1 ? 50 : 0));
            std::lock_guard<std::mutex> guard(mutex);
            runs.emplace_back(n, std::this_thread::get_id());
        };
    };
    {
        auto circuit = Borrow(device);
        EXPECT_EQ(0, Give(*circuit, task(1)));
        EXPECT_EQ(0, Give(*circuit, task(2)));
    } // releasing waits for both
    // runs is read without the mutex because releasing the circuit has already waited for both
    // tasks.
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(1, runs[0].first);
    EXPECT_EQ(2, runs[1].first);
    EXPECT_EQ(runs[0].second, runs[1].second);
    EXPECT_NE(std::this_thread::get_id(), runs[0].second);
}

TEST_F(ThreadDeviceTest, ReleaseWaitsForARunningTaskButNotForAnIdleWorker)
{
    ThreadDevice device;
    std::atomic<bool> done { false };
    auto circuit = Borrow(device);
    Give(*circuit, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    circuit.reset();
    EXPECT_TRUE(done);
    // The task sleeps 150 ms, so a release that took at least 0.1 s must have waited for it.
    EXPECT_GE(SecondsSince(start), 0.1);

    start = std::chrono::steady_clock::now();
    Borrow(device).reset();
    EXPECT_LT(SecondsSince(start), kPromptSeconds); // a wait for an idle worker would never end
}

TEST_F(ThreadDeviceTest, WriteRefusalsAndTaskOwnership)
{
    ThreadDevice device;
    auto circuit = Borrow(device);
    _ThreadTask record(new ThreadFunctor([] {}), 0);
    EXPECT_EQ(1, circuit->Write(nullptr, sizeof record, nullptr));
    EXPECT_EQ(1, circuit->Write(&record, 0, nullptr));
    EXPECT_EQ(1, circuit->Write(&record, -3, nullptr));
    EXPECT_NE(nullptr, record.task); // refused: the record still owns its task
    EXPECT_EQ(0, circuit->Write(&record, sizeof record, nullptr));
    EXPECT_EQ(nullptr, record.task);
    // The first accepted Write emptied the record, so this one passes a null task.
    EXPECT_EQ(0, circuit->Write(&record, sizeof record, nullptr)); // null task: accepted
    EXPECT_EQ(1, circuit->Read(&record, sizeof record, nullptr));
    EXPECT_EQ(nullptr, circuit->GetInfo("x"));
    EXPECT_EQ(1, circuit->SetInfo("x", new _InfoItem));

    // A circuit built without a worker refuses even the record accepted above.
    ThreadCircuit orphan(nullptr, nullptr);
    EXPECT_EQ(1, orphan.Write(&record, sizeof record, nullptr));
}

TEST_F(ThreadDeviceTest, ThrowingTaskIsLoggedOnceAndWorkerGoesOn)
{
    TempDir dir;
    ConfigHolder::Instance().Set("/config/system/log", "true");
    ConfigHolder::Instance().Set("/config/system/outputpath", dir.path() + "/");
    Log& log = LogHolder::Instance();
    ThreadDevice device;
    std::atomic<bool> ranAfter { false };
    {
        auto circuit = Borrow(device);
        Give(*circuit, [] { throw std::runtime_error("task failed"); });
        // An int is not a std::exception, so the worker has to survive any thrown type.
        Give(*circuit, [] { throw 42; });
        Give(*circuit, [&] { ranAfter = true; });
    }
    EXPECT_TRUE(ranAfter);
    const std::string content = ReadTextFile(log.FileName());
    const std::string line = "   error:Thread::Run Exception hannened\r\n";
    const auto first = content.find(line);
    ASSERT_NE(std::string::npos, first) << content;
    EXPECT_NE(std::string::npos, content.find(line, first + 1)); // one line per exception
    // The whole file is measured: two entries, each 19 characters longer than the 41 of line, make
    // 120. Any further output would break the equality.
    EXPECT_EQ(2 * (19 + line.size()), content.size());
}

TEST_F(ThreadDeviceTest, DestroyingTheDeviceStopsItsWaitingWorkersPromptly)
{
    const int before = ThreadCount();
    auto device = std::make_unique<ThreadDevice>();
    // The constructor alone starts eight threads, before any circuit is requested.
    EXPECT_EQ(before + 8, SettledThreadCount(before + 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let them block on their queues
    const auto start = std::chrono::steady_clock::now();
    device.reset();
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
    EXPECT_EQ(before, SettledThreadCount(before));
}

TEST_F(ThreadDeviceTest, ClearedRunningFlagEndsWorkersAndReleaseDoesNotHang)
{
    ThreadDevice device;
    auto circuit = Borrow(device);
    std::atomic<bool> started { false };
    Give(*circuit, [&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    // Makes sure the worker is inside the task when the flag is cleared, so the release meets a
    // worker that is about to end rather than one waiting for work.
    while (!started)
        std::this_thread::yield();
    g_bRunning = 0;
    const auto start = std::chrono::steady_clock::now();
    circuit.reset();
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
}
