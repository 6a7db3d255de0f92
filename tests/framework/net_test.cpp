/*
 * Drives NetDevice over loopback sockets, with mode 1 connecting to a "host:port" text and mode 0
 * taking a connection from the port given as a number. Each request reports through err: 0 for a
 * live connection, 1 for none and 3 for an unusable argument. With err 1 the connecting side still
 * hands back a circuit, while the accepting side hands back null. The first accept request for a
 * port starts a listening thread that outlives the request, so several tests count threads or time
 * the device's destruction. Plain ACE sockets play the other end.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <gtest/gtest.h>

#include "framework/tovask.h"
#include "tests/common/fullacceptqueue.h"
#include "tests/common/tempdir.h"
#include "tests/common/timelimits.h"
#include "tests/framework/threadcount.h"

using namespace Tovask;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A port that was free a moment ago (the system's choice).
unsigned short FreePort()
{
    // Binding port 0 makes the system choose, so the number has to be read back before the probe
    // closes. Nothing reserves the port afterwards: another process could take it before the test
    // does.
    ACE_SOCK_Acceptor probe;
    ACE_INET_Addr any(static_cast<u_short>(0), "127.0.0.1");
    // The second argument is ACE's reuse_addr switch, not a backlog.
    if (probe.open(any, 1) == -1)
        return 0;
    ACE_INET_Addr local;
    probe.get_local_addr(local);
    probe.close();
    return local.get_port_number();
}

// A plain client or server socket of the test, closed on destruction.
struct Peer {
    ~Peer() { stream.close(); }
    // Retries for a while: the accept thread may not be listening yet.
    bool Connect(unsigned short port)
    {
        ACE_INET_Addr address(port, "127.0.0.1");
        ACE_SOCK_Connector connector;
        // Forty tries with 50 ms pauses give the listener about two seconds to appear when each
        // try is refused at once.
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (connector.connect(stream, address) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Returns the text only if exactly length bytes arrive within five seconds. A time-out or an
    // early close gives an empty string, so the caller's comparison fails instead of the test
    // hanging.
    std::string Receive(int length)
    {
        std::string data(length, '\0');
        ACE_Time_Value wait(5);
        const ssize_t n = stream.recv_n(&data[0], length, &wait);
        return n == length ? data : std::string();
    }
    void Send(const std::string& data) { stream.send_n(data.data(), data.size()); }
    ACE_SOCK_Stream stream;
};

// CreateCircuit returns a raw pointer that the caller must delete, so it is wrapped here at once.
// A null result stays a null pointer, which tests check as "no connection".
std::unique_ptr<CircuitInterface> Circuit(
    NetDevice& device, const std::string& arg, int mode, ACE_Time_Value* wait, int* err)
{
    return std::unique_ptr<CircuitInterface>(device.CreateCircuit(arg, mode, wait, err));
}

// Keeps the global running flag at 1 for the whole test body. Devices local to a body are
// destroyed before TearDown runs, so they shut down with the flag still set.
class NetDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { g_bRunning = 1; }
    void TearDown() override { g_bRunning = 0; }
};

} // namespace

TEST_F(NetDeviceTest, ConnectArgumentsAndPortLimits)
{
    NetDevice device;
    const struct {
        const char* arg;
        bool circuit;
        int err;
    } cases[] = {
        { "127.0.0.1", false, 3 }, // no colon
        { "127.0.0.1:65535", false, 3 }, // port out of range
        { "127.0.0.1:-1", false, 3 },
        { ":8080", true, 1 }, // port 80 of an empty host
        { "", false, 3 },
    };
    for (const auto& c : cases) {
        // Starting from -1, which no row expects, exposes a call that leaves err untouched.
        int err = -1;
        auto circuit = Circuit(device, c.arg, 1, nullptr, &err);
        EXPECT_EQ(c.circuit, circuit != nullptr) << c.arg;
        EXPECT_EQ(c.err, err) << c.arg;
    }
    int err = -1;
    // 65534 is the highest port accepted, one below the refused 65535. Whether something listens
    // there depends on the machine, so err may be 0 or 1 and only 3 is ruled out.
    auto accepted = Circuit(device, "127.0.0.1:65534", 1, nullptr, &err);
    EXPECT_TRUE(accepted);
    EXPECT_NE(3, err);
}

TEST_F(NetDeviceTest, ConnectExchangesBytesWithTimeOutsAndClose)
{
    ACE_SOCK_Acceptor listener;
    ACE_INET_Addr any(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_EQ(0, listener.open(any, 1));
    ACE_INET_Addr local;
    listener.get_local_addr(local);

    NetDevice device;
    int err = -1;
    // Connecting before accept is called works on one thread because the system completes the
    // handshake and queues the connection on the listener.
    auto circuit
        = Circuit(device, "127.0.0.1:" + std::to_string(local.get_port_number()), 1, nullptr, &err);
    ASSERT_TRUE(circuit);
    EXPECT_EQ(0, err);
    Peer server;
    ASSERT_EQ(0, listener.accept(server.stream));

    char request[] = "GET /software/update.xml";
    // The size leaves out the terminating null: the array has 25 bytes, of which 24 are sent.
    EXPECT_EQ(0, circuit->Write(request, sizeof request - 1, nullptr));
    EXPECT_EQ("GET /software/update.xml", server.Receive(sizeof request - 1));

    char buffer[64];
    // The wait is 100000 microseconds, or 0.1 s. The lower bound of 0.08 s leaves room for timer
    // inaccuracy while still proving that Read waited.
    ACE_Time_Value shortWait(0, 100000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, circuit->Read(buffer, sizeof buffer, &shortWait));
    EXPECT_GE(SecondsSince(start), 0.08);

    server.Send("reply");
    ACE_Time_Value wait(5);
    EXPECT_EQ(5, circuit->Read(buffer, sizeof buffer, &wait));
    EXPECT_EQ("reply", std::string(buffer, 5));

    server.stream.close();
    // An orderly close reads as 0, unlike the -1 of a time-out. The writes after it are repeated
    // because the first one can still succeed locally, and only a later one meets the broken
    // connection.
    EXPECT_EQ(0, circuit->Read(buffer, sizeof buffer, &wait));
    // Writing to a closed peer must not end the process.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, circuit->Write(request, sizeof request - 1, nullptr));
    listener.close();
}

// A refused connection is visible only in err, since the circuit is not null. On such a circuit
// Read fails promptly whatever its time-out, and Write returns 0 although there is no peer, so
// that 0 does not prove delivery.
TEST_F(NetDeviceTest, ConnectionRefusedStillGivesACircuit)
{
    NetDevice device;
    int err = -1;
    auto circuit = Circuit(device, "127.0.0.1:" + std::to_string(FreePort()), 1, nullptr, &err);
    ASSERT_TRUE(circuit);
    EXPECT_EQ(1, err);
    char buffer[8];
    ACE_Time_Value wait(kLongWaitSeconds);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, circuit->Read(buffer, sizeof buffer, &wait));
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
    EXPECT_EQ(0, circuit->Write(buffer, sizeof buffer, nullptr));
}

TEST_F(NetDeviceTest, ConnectEndsAfterItsTimeOutWhenTheServerTakesNoConnection)
{
    FullAcceptQueue server;
    ASSERT_TRUE(server.full());
    NetDevice device;
    int err = -1;
    // 300000 microseconds is 0.3 s. The check for at least 0.25 s shows that the connect really
    // waited, and the upper limit shows that it gave up. What remains behaves like a refused
    // connection.
    ACE_Time_Value connectWait(0, 300000);
    const auto start = std::chrono::steady_clock::now();
    auto circuit
        = Circuit(device, "127.0.0.1:" + std::to_string(server.port()), 1, &connectWait, &err);
    EXPECT_GE(SecondsSince(start), 0.25);
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
    ASSERT_TRUE(circuit);
    EXPECT_EQ(1, err);
    char buffer[8];
    ACE_Time_Value wait(kLongWaitSeconds);
    EXPECT_EQ(-1, circuit->Read(buffer, sizeof buffer, &wait));
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
}

TEST_F(NetDeviceTest, AcceptHandsOutConnectionsInOrderWithPeerAddress)
{
    const unsigned short port = FreePort();
    NetDevice device;
    int err = -1;
    ACE_Time_Value shortWait(0, 100000);
    // This request finds no client and times out, but it leaves the port listening for the peers
    // below.
    EXPECT_FALSE(Circuit(device, std::to_string(port), 0, &shortWait, &err));
    EXPECT_EQ(1, err);

    Peer first, second;
    ASSERT_TRUE(first.Connect(port));
    first.Send("1");
    // The second peer connects only after the first has succeeded, which fixes the order. The
    // bytes "1" and "2" then tell which connection each request received.
    ASSERT_TRUE(second.Connect(port));
    second.Send("2");

    ACE_Time_Value wait(5);
    for (const char* expected : { "1", "2" }) {
        auto circuit = Circuit(device, std::to_string(port), 0, &wait, &err);
        ASSERT_TRUE(circuit);
        EXPECT_EQ(0, err);
        char byte = 0;
        EXPECT_EQ(1, circuit->Read(&byte, 1, &wait));
        EXPECT_EQ(expected, std::string(1, byte));
        _InfoItem* peer = circuit->GetInfo(kPeerAddressInfoKey);
        ASSERT_NE(nullptr, peer);
        EXPECT_EQ("127.0.0.1", peer->text);
    }

    // Null time-out: nothing queued, so null at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Circuit(device, std::to_string(port), 0, nullptr, &err));
    EXPECT_EQ(1, err);
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
}

TEST_F(NetDeviceTest, AcceptPortIsCutToSixteenBitsAndMinusOneIsInvalid)
{
    NetDevice device;
    int err = -1;
    // Cut to sixteen bits, -1 becomes 65535, so both texts name the same refused port.
    EXPECT_FALSE(Circuit(device, "-1", 0, nullptr, &err));
    EXPECT_EQ(3, err);
    EXPECT_FALSE(Circuit(device, "65535", 0, nullptr, &err));
    EXPECT_EQ(3, err);

    const unsigned short port = FreePort();
    ACE_Time_Value shortWait(0, 100000);
    // Adding 65536 leaves the low sixteen bits alone: 40000 becomes 105536, which is cut back to
    // 40000. The client connects before the plain number is requested, so it can only reach the
    // listener started here.
    EXPECT_FALSE(Circuit(device, std::to_string(port + 65536), 0, &shortWait, &err));
    Peer client;
    ASSERT_TRUE(client.Connect(port));
    ACE_Time_Value wait(5);
    EXPECT_TRUE(Circuit(device, std::to_string(port), 0, &wait, &err));
    EXPECT_EQ(0, err);
}

TEST_F(NetDeviceTest, SimultaneousFirstRequestsStartOneListener)
{
    const unsigned short port = FreePort();
    // Counted before the device exists, so that the later differences are the device's own
    // threads.
    const int before = ThreadCount();
    {
        NetDevice device;
        // With a null time-out and no client the request returns null, and deleting null does
        // nothing. Its purpose here is to start the listener, from two threads at once.
        auto request
            = [&] { delete device.CreateCircuit(std::to_string(port), 0, nullptr, nullptr); };
        std::thread a(request), b(request);
        a.join();
        b.join();
        EXPECT_EQ(before + 1, SettledThreadCount(before + 1));
        Peer client;
        ASSERT_TRUE(client.Connect(port));
        ACE_Time_Value wait(5);
        int err = -1;
        EXPECT_TRUE(Circuit(device, std::to_string(port), 0, &wait, &err));
    }
    EXPECT_EQ(before, SettledThreadCount(before));
}

TEST_F(NetDeviceTest, DestroyingTheDeviceStopsBlockedAcceptThreadsPromptly)
{
    const int before = ThreadCount();
    auto device = std::make_unique<NetDevice>();
    unsigned short ports[3];
    for (unsigned short& port : ports) {
        port = FreePort();
        // Requested only to start one accept thread per port, hence three more threads below.
        delete device->CreateCircuit(std::to_string(port), 0, nullptr, nullptr);
    }
    EXPECT_EQ(before + 3, SettledThreadCount(before + 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let them block in accept
    Peer waiting; // a connection still queued when the device goes
    ASSERT_TRUE(waiting.Connect(ports[0]));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    // Has to end threads blocked in accept, one of them with an unclaimed connection. The thread
    // count afterwards shows that none was left behind.
    device.reset();
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
    EXPECT_EQ(before, SettledThreadCount(before));
}

TEST_F(NetDeviceTest, ListeningFailureIsLoggedAndRequestsTimeOut)
{
    ACE_SOCK_Acceptor holder; // the port is taken
    ACE_INET_Addr any(static_cast<u_short>(0));
    ASSERT_EQ(0, holder.open(any));
    ACE_INET_Addr local;
    holder.get_local_addr(local);
    TempDir dir;
    // Logging is switched on and pointed at the temporary directory before the device can fail to
    // listen.
    ConfigHolder::Instance().Set("/config/system/log", "true");
    ConfigHolder::Instance().Set("/config/system/outputpath", dir.path() + "/");
    const std::string logFile = LogHolder::Instance().FileName();
    {
        NetDevice device;
        ACE_Time_Value shortWait(0, 100000);
        int err = -1;
        // Both requests time out with err 1, as if no client had come. The failure to listen shows
        // only in the log, and the second request must not add another line.
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(
                Circuit(device, std::to_string(local.get_port_number()), 0, &shortWait, &err));
            EXPECT_EQ(1, err);
        }
    }
    holder.close();
    const std::string content = ReadTextFile(logFile);
    EXPECT_NE(std::string::npos, content.find("   error:acceptor.open fail\r\n")) << content;
    // Equal first and last positions mean a single occurrence, as the check above has already
    // found one.
    EXPECT_EQ(content.find("acceptor"), content.rfind("acceptor")); // one line only
}

// With a null stream Read returns 0, as after a close, but Write returns 1, unlike the 0 after a
// refused connection. SetInfo refuses a null item with 3, and a second item under the same key
// replaces the first.
TEST(NetCircuitTest, InfoTableAndMissingStream)
{
    NetCircuit circuit(nullptr);
    char buffer[4];
    EXPECT_EQ(0, circuit.Read(buffer, sizeof buffer, nullptr));
    EXPECT_EQ(1, circuit.Write(buffer, sizeof buffer, nullptr));
    EXPECT_EQ(3, circuit.SetInfo("k", nullptr));
    auto* first = new _InfoItem;
    first->text = "a";
    EXPECT_EQ(0, circuit.SetInfo("k", first));
    auto* second = new _InfoItem;
    second->text = "b";
    EXPECT_EQ(0, circuit.SetInfo("k", second));
    EXPECT_EQ("b", circuit.GetInfo("k")->text);
    EXPECT_EQ(nullptr, circuit.GetInfo("other"));
}
