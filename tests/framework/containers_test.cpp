/*
 * Tests the framework's containers and singletons: KeyVal, Data, Queue and the holders. Ownership
 * is checked with Counted, whose live count shows whether a container destroyed what it was given,
 * and waiting is checked by timing Pop with SecondsOf. The count is shared by the tests, so each
 * must bring it back to 0 for the next one to start right.
 */
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/common/timelimits.h"
#include <gtest/gtest.h>

#include "framework/tovask.h"

using namespace Tovask;

namespace {

// A value that counts its live instances, to see which ones a container destroys.
struct Counted {
    explicit Counted(int v)
        : value(v)
    {
        ++alive;
    }
    ~Counted() { --alive; }
    int value;
    static int alive;
};
int Counted::alive = 0;

// Uses the steady clock, so a change of the system time cannot distort the measured wait.
double SecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(KeyValTest, SetReplacesAndDestroysAndRejectsNull)
{
    {
        KeyVal<std::string, Counted> map;
        EXPECT_EQ(0, map.Set("a", new Counted(1)));
        EXPECT_EQ(0, map.Set("a", new Counted(2)));
        // The second Set destroyed the value it replaced, so one of the two instances is left.
        EXPECT_EQ(1, Counted::alive);
        EXPECT_EQ(2, map.Get("a")->value);

        // A null value is refused with 3 and the old value stays in place.
        EXPECT_EQ(3, map.Set("a", nullptr));
        ASSERT_NE(nullptr, map.Get("a"));
        EXPECT_EQ(2, map.Get("a")->value);

        EXPECT_EQ(nullptr, map.Get("b"));
        // Removing an absent key counts as success.
        EXPECT_EQ(0, map.Remove("b"));
        EXPECT_EQ(0, map.Set("b", new Counted(3)));
        EXPECT_EQ(0, map.Remove("b"));
        EXPECT_EQ(nullptr, map.Get("b"));
        EXPECT_EQ(1, Counted::alive);
        // "a" and "c" are still in the map here; its destructor must delete both to reach 0.
        EXPECT_EQ(0, map.Set("c", new Counted(4)));
    }
    EXPECT_EQ(0, Counted::alive);
}

TEST(KeyValTest, KeysAreByteWiseAndCaseSensitive)
{
    KeyVal<std::string, std::string> map;
    map.Set("/Device", new std::string("upper"));
    map.Set("/device", new std::string("lower"));
    EXPECT_EQ(2u, map.Count());
    EXPECT_EQ("upper", *map.Get("/Device"));
}

struct GrowCase {
    int first;
    int second;
    int size;
    int capacity;
};

void PrintTo(const GrowCase& c, std::ostream* os)
{
    *os << c.first << "+" << c.second;
}

class DataGrowTest : public ::testing::TestWithParam<GrowCase> { };

TEST_P(DataGrowTest, SizeAndCapacity)
{
    const GrowCase c = GetParam();
    Data<unsigned char> data;
    data.Grow(c.first);
    // Filled with non-zero values, so bytes lost when the buffer moves would show up in the last
    // loop.
    for (int i = 0; i < data.Size(); ++i)
        data.Buffer()[i] = static_cast<unsigned char>(i + 1);
    const int kept = data.Size();
    data.Grow(c.second);
    EXPECT_EQ(c.size, data.Size());
    EXPECT_EQ(c.capacity, data.Capacity());
    for (int i = 0; i < kept; ++i)
        ASSERT_EQ(i + 1, data.Buffer()[i]);
}

// Growing past the capacity reserves twice the new size: 10 gives 20, then 10 + 15 = 25 exceeds 20
// and gives 50. 25 + 5 = 30 still fits in 50.
INSTANTIATE_TEST_SUITE_P(Cases, DataGrowTest,
    ::testing::Values(GrowCase { 10, 15, 25, 50 }, // reallocates at twice
        GrowCase { 25, 5, 30, 50 }, // fits, no reallocation
        GrowCase { 10, 0, 10, 20 }, // 0 changes nothing
        GrowCase { 10, -4, 10, 20 }, // negative changes nothing
        GrowCase { 0, 0, 0, 0 }),
    [](const ::testing::TestParamInfo<GrowCase>& testInfo) {
        return "Grow" + std::to_string(testInfo.index);
    });

TEST(DataTest, GrowFromSizeTenCapacityTwentyThenAgain)
{
    Data<unsigned char> data;
    data.Grow(10);
    ASSERT_EQ(20, data.Capacity());
    data.Grow(15);
    EXPECT_EQ(25, data.Size());
    EXPECT_EQ(50, data.Capacity());
    data.Grow(5);
    EXPECT_EQ(30, data.Size());
    EXPECT_EQ(50, data.Capacity());
}

TEST(QueueTest, PushPopInOrderAndNullRejected)
{
    Queue<Counted> queue;
    EXPECT_EQ(3, queue.Push(nullptr));
    // With a null time-out, Pop on an empty queue returns null at once instead of waiting.
    EXPECT_EQ(nullptr, queue.Pop(nullptr));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(0, queue.Push(new Counted(i)));
    for (int i = 1; i <= 3; ++i) {
        Counted* element = queue.Pop(nullptr);
        ASSERT_NE(nullptr, element);
        EXPECT_EQ(i, element->value);
        // Pop hands ownership to the caller; elements still queued belong to the queue.
        delete element;
    }
    EXPECT_EQ(nullptr, queue.Pop(nullptr));
}

TEST(QueueTest, EventStaysSignalledWhileElementsRemain)
{
    Queue<Counted> queue;
    for (int i = 1; i <= 3; ++i)
        queue.Push(new Counted(i));

    // Each waiting Pop consumes the event; one that leaves elements behind signals it again,
    // so every later waiter returns at once with the next element.
    ACE_Time_Value longWait(kLongWaitSeconds);
    for (int i = 1; i <= 3; ++i) {
        Counted* element = nullptr;
        EXPECT_LT(SecondsOf([&] { element = queue.Pop(&longWait); }), kPromptSeconds);
        ASSERT_NE(nullptr, element);
        EXPECT_EQ(i, element->value);
        delete element;
    }

    // Now reset: a wait on the empty queue runs its full time-out.
    ACE_Time_Value shortWait(0, 200000);
    Counted* none = nullptr;
    const double waited = SecondsOf([&] { none = queue.Pop(&shortWait); });
    EXPECT_EQ(nullptr, none);
    EXPECT_GE(waited, 0.18);
    EXPECT_LT(waited, kPromptSeconds);
}

TEST(QueueTest, DestroysElementsLeftInIt)
{
    {
        Queue<Counted> queue;
        queue.Push(new Counted(1));
        queue.Push(new Counted(2));
    }
    EXPECT_EQ(0, Counted::alive);
}

TEST(QueueTest, WakeEndsAWaitWithoutAnElement)
{
    Queue<Counted> queue;
    // Wake comes before the wait, so the signal must be kept until Pop arrives, which then finds
    // no element and returns null.
    queue.Wake();
    ACE_Time_Value longWait(kLongWaitSeconds);
    EXPECT_LT(SecondsOf([&] { EXPECT_EQ(nullptr, queue.Pop(&longWait)); }), kPromptSeconds);
}

// The first access after Destroy throws, and the next one builds a new object without the value
// set before.
TEST(SingletonTest, DeadReferenceThrowsOnceThenRecreates)
{
    ConfigHolder::Instance().Set("key", "value");
    ConfigHolder::Destroy();
    try {
        ConfigHolder::Instance();
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ("Dead Reference Detected", error.what());
    }
    EXPECT_EQ("", ConfigHolder::Instance().Get("key"));
}

TEST(SingletonTest, RegistryIsRecreatedEmptyAfterDestroy)
{
    DeviceManagerHolder::Instance().Set("/config/text", nullptr);
    DeviceManagerHolder::Destroy();
    // Unlike ConfigHolder, this holder recreates its object without throwing first.
    EXPECT_NO_THROW(DeviceManagerHolder::Instance());
    EXPECT_EQ(0u, DeviceManagerHolder::Instance().Count());
}

TEST(SingletonTest, SameObjectOnEveryAccess)
{
    EXPECT_EQ(&LogHolder::Instance(), &LogHolder::Instance());
}
