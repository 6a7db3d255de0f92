/*
 * Drives UpdateCheck against loopback sockets that the tests script themselves, so a complete
 * reply, a late one, a refusal or plain silence can be produced at will. OneShotServer takes a
 * free port in its constructor and answers from a worker thread, while the test thread sits in
 * run() or waits for the callback given to start(). The rule tests call request(), judge() and
 * outdatedMessage() directly and need no framework; the fixture tests run with the framework
 * initialised once per suite inside a temporary working directory. Time bounds are part of the
 * expectations: several tests fail if a check gives the right result but too late.
 */
#include "shell/updatecheck.h"

#include "framework/tovask.h"
#include "tests/common/casename.h"
#include "tests/common/fullacceptqueue.h"
#include "tests/common/timelimits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// One piece of a reply, sent after a pause.
struct Piece {
    QByteArray bytes;
    // Slept before this piece is sent, not after it; 0 sends it straight behind the one before.
    int pauseMs = 0;
};

// A one-connection server on 127.0.0.1 that records the request and sends its reply in pieces;
// then it closes the connection, or with holdOpen keeps it until the client goes.
class OneShotServer {
public:
    // With answer false the list of pieces is empty and the text is ignored: serve() reads the
    // request and closes without sending a byte.
    explicit OneShotServer(QByteArray reply, bool answer = true)
        : OneShotServer(
            answer ? std::vector<Piece> { { std::move(reply) } } : std::vector<Piece> {})
    {
    }

    // Listening starts before the constructor returns, so a client may connect at once: the kernel
    // queues the connection even if the worker has not reached accept() yet.
    explicit OneShotServer(std::vector<Piece> pieces, bool holdOpen = false)
        : m_pieces(std::move(pieces))
        , m_holdOpen(holdOpen)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 from the initialisation, which makes bind() pick a free one;
        // getsockname() then reads back which it was.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Started last, because serve() uses the listener and the pieces from its first moment on.
        m_worker = std::thread([this] { serve(); });
    }

    // The two shutdowns wake a worker blocked in accept() or recv(), so that join() can return.
    // The listener is closed only after the join, when the worker can no longer use its number.
    ~OneShotServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        const int connection = m_connection.load();
        if (connection >= 0)
            ::shutdown(connection, SHUT_RDWR);
        m_worker.join();
        ::close(m_listener);
    }

    int port = 0;
    // Filled by the worker before it sends the first piece, so nothing more is added once the
    // client has seen part of a reply.
    QByteArray received;

private:
    void serve()
    {
        // Fails when the destructor shuts the listener down, which is how a server nobody
        // connected to ends.
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        // Published for the destructor, which can then interrupt a recv() on this connection.
        m_connection = connection;
        // A client that sends too little holds the server for at most two seconds per read; the
        // pieces are sent after that all the same.
        timeval wait { 2, 0 };
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[256];
        // The request may arrive in parts, and the client keeps its side open while it waits for
        // the answer. Reading therefore stops at the known length and not at an end of stream.
        while (received.size() < UpdateCheck::request().size()) {
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<int>(count));
        }
        // The client may have closed already, for instance after reaching its size limit.
        // MSG_NOSIGNAL turns the SIGPIPE that would end the test process into a plain error from
        // send().
        for (const Piece& piece : m_pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
            ::send(connection, piece.bytes.constData(), static_cast<size_t>(piece.bytes.size()),
                MSG_NOSIGNAL);
        }
        // recv() returns 0 once the client closes. The longer time-out replaces the two seconds
        // from above, so that it is the client and not this server that ends the exchange.
        if (m_holdOpen) {
            timeval hold { kLongWaitSeconds, 0 };
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &hold, sizeof hold);
            while (::recv(connection, buffer, sizeof buffer, 0) > 0) { }
        }
        // Withdrawn before the close, so that a destructor reading it later does not shut down a
        // descriptor number that may belong to something else by then.
        m_connection = -1;
        ::close(connection);
    }

    std::vector<Piece> m_pieces;
    bool m_holdOpen;
    int m_listener = -1;
    // -1 while there is no connection. Atomic because the worker writes it and the destructor
    // reads it from another thread.
    std::atomic<int> m_connection { -1 };
    std::thread m_worker;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    // The socket is bound to get a free port number but never listens, and it is closed before the
    // number is returned, so a connection to that port is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Holds the framework for a whole suite. UpdateCheckReplyTest inherits the static functions but is
// a suite of its own, so Init() and Fini() run once more for it, with a new folder.
class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The working directory is changed before Init(), so that relative paths used from then on
        // end in the temporary folder.
        folder = new QTemporaryDir;
        previous = QDir::currentPath();
        QDir::setCurrent(folder->path());
        MyFrameworkHolder::Instance().Init();
    }
    static void TearDownTestSuite()
    {
        // Undoes the set-up in reverse: the framework goes first, then the process leaves the
        // folder, and only then is the folder deleted.
        MyFrameworkHolder::Instance().Fini();
        QDir::setCurrent(previous);
        delete folder;
    }
    static QTemporaryDir* folder;
    static QString previous;
};

QTemporaryDir* UpdateCheckTest::folder = nullptr;
QString UpdateCheckTest::previous;

const QByteArray currentReply
    = "HTTP/1.1 200 OK\r\n\r\n<update><flag>penvar.exe1.0.0.1</flag></update>";

// The length by parts: "GET " is 4 bytes, the path 20, " HTTP/1.1" 9 and the two line ends 4,
// together 37. OneShotServer reads up to this same size.
TEST(UpdateCheckRules, RequestIsTheThirtySevenBytes)
{
    EXPECT_EQ(UpdateCheck::request(), QByteArray("GET /software/update.xml HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(UpdateCheck::request().size(), 37);
}

TEST(UpdateCheckRules, ReplyIsJudgedUpToItsFirstNul)
{
    using R = UpdateCheck::Result;
    EXPECT_EQ(UpdateCheck::judge(currentReply), R::Current);
    EXPECT_EQ(UpdateCheck::judge("HTTP/1.1 404 Not Found\r\n\r\nmissing"), R::Outdated);
    // The explicit size carries the NUL into the array. Only the 14 bytes before it count, so the
    // flag behind it is not seen and the reply is text without a flag.
    EXPECT_EQ(
        UpdateCheck::judge(QByteArray("HTTP/1.1 200\r\n\0<flag>penvar.exe1.0.0.1</flag>", 46)),
        R::Outdated);
    EXPECT_EQ(UpdateCheck::judge("<FLAG>penvar.exe1.0.0.1</FLAG>"), R::Outdated);
    // With the NUL in front nothing is left to judge, which gives the same result as an empty
    // reply.
    EXPECT_EQ(UpdateCheck::judge(QByteArray("\0<flag>penvar.exe1.0.0.1</flag>", 31)), R::NoReply);
    EXPECT_EQ(UpdateCheck::judge(""), R::NoReply);
    // Without a port argument the address shows none; 8765 is put behind the host.
    EXPECT_EQ(UpdateCheck::outdatedMessage("www.velmora.cn"),
        QStringLiteral("有新的版本，请到官网http://www.velmora.cn/下载"));
    EXPECT_EQ(UpdateCheck::outdatedMessage("127.0.0.1", 8765),
        QStringLiteral("有新的版本，请到官网http://127.0.0.1:8765/下载"));
}

TEST_F(UpdateCheckTest, ServerWithTheFlagMeansCurrent)
{
    OneShotServer server(currentReply);
    UpdateCheck check("127.0.0.1", server.port);
    EXPECT_EQ(check.run(), UpdateCheck::Result::Current);
    EXPECT_EQ(server.received, UpdateCheck::request());
}

TEST_F(UpdateCheckTest, ErrorPageMeansOutdated)
{
    OneShotServer server("HTTP/1.1 500 Internal Server Error\r\n\r\n<html>error</html>");
    UpdateCheck check("127.0.0.1", server.port);
    EXPECT_EQ(check.run(), UpdateCheck::Result::Outdated);
}

TEST_F(UpdateCheckTest, NoServerOrNoAnswerMeansNoReply)
{
    // Two ways to get no answer: here the connection is refused, below it is accepted, the request
    // read and the connection closed with no reply.
    UpdateCheck nobody("127.0.0.1", closedPort(), std::chrono::seconds(2));
    EXPECT_EQ(nobody.run(), UpdateCheck::Result::NoReply);

    OneShotServer silent("", false);
    UpdateCheck closing("127.0.0.1", silent.port, std::chrono::seconds(2));
    EXPECT_EQ(closing.run(), UpdateCheck::Result::NoReply);
}

TEST_F(UpdateCheckTest, BackgroundCheckReportsAfterItsDelay)
{
    OneShotServer server("HTTP/1.1 200 OK\r\n\r\nold");
    UpdateCheck check("127.0.0.1", server.port);
    // -1 means that nothing has been reported yet. The callback writes through a reference, so
    // this variable has to outlive the check's work.
    std::atomic<int> reported { -1 };
    check.start(std::chrono::milliseconds(50),
        [&](UpdateCheck::Result result) { reported = static_cast<int>(result); });
    // Bounds the polling, so that a callback that never comes fails the comparison below and does
    // not hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reported.load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    check.stop();
    EXPECT_EQ(reported.load(), static_cast<int>(UpdateCheck::Result::Outdated));
}

TEST_F(UpdateCheckTest, StoppingDuringTheDelayCancelsTheCheck)
{
    UpdateCheck check("127.0.0.1", closedPort());
    bool reported = false;
    const auto started = std::chrono::steady_clock::now();
    // With an hour's delay, a stop() that waited the delay out would break the five-second bound.
    // A check that ran after all would set the flag.
    check.start(std::chrono::hours(1), [&](UpdateCheck::Result) { reported = true; });
    check.stop();
    EXPECT_FALSE(reported);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(UpdateCheckTest, AHangingCheckDoesNotHoldUpTheOwner)
{
    // A server that never takes the connection: the request goes out, no answer comes back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes the handshake for a queued connection, so the client can connect and
    // send although accept() is never called.
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    // Declared outside the block because the abandoned check may still be running when the
    // UpdateCheck object is gone.
    std::atomic<bool> reported { false };
    {
        UpdateCheck check(
            "127.0.0.1", ntohs(address.sin_port), std::chrono::seconds(kLongWaitSeconds));
        check.start(std::chrono::milliseconds(0), [&](UpdateCheck::Result) { reported = true; });
        // Gives the check time to send its request and start waiting for the answer before it is
        // stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto started = std::chrono::steady_clock::now();
        // False says that the work had not ended within the 100 ms. The owner goes on regardless,
        // and the block then destroys the check.
        EXPECT_FALSE(check.stop(std::chrono::milliseconds(100)));
        EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::duration<double>(kPromptSeconds));
    }
    // Closing the listener resets the connection it never took: the abandoned check ends before
    // the framework goes.
    ::close(listener);
    // Leaves the abandoned check time to end, so the line below also shows that its end is not
    // reported to an owner that has gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(reported.load());
}

const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n";
const QByteArray currentBody = "<update><flag>penvar.exe1.0.0.1</flag></update>";

// One row of the reply table; the text in the first field also serves to name the case.
struct ReplyCase {
    const char* what;
    std::vector<Piece> pieces;
    bool holdOpen;
    UpdateCheck::Result expected;
};

class UpdateCheckReplyTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<ReplyCase> { };

// Each reply is judged whole, and the check ends as soon as it can be: the time-out it is given
// is far longer than the test may take.
TEST_P(UpdateCheckReplyTest, ReplyIsReadUntilTheFlagTheCloseOrTheLimit)
{
    const ReplyCase& row = GetParam();
    OneShotServer server(row.pieces, row.holdOpen);
    UpdateCheck check("127.0.0.1", server.port, std::chrono::seconds(kLongWaitSeconds));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(check.run(), row.expected);
    EXPECT_LT(
        std::chrono::steady_clock::now() - started, std::chrono::duration<double>(kPromptSeconds));
    EXPECT_EQ(server.received, UpdateCheck::request());
}

// The 300 ms pauses make the parts arrive separately, so a check that judged the first part alone
// would fail the first row. In the two rows that hold the connection open, no close can end the
// reading: the flag has to do it in one, the size limit in the other. In the last row 43 bytes of
// headers and 4096 of filler, 4139 in all, come before the body, so its flag lies past the limit
// and does not count.
INSTANTIATE_TEST_SUITE_P(Replies, UpdateCheckReplyTest,
    ::testing::Values(
        ReplyCase { "flag in the body after the headers", { { headers }, { currentBody, 300 } },
            false, UpdateCheck::Result::Current },
        ReplyCase { "error page in two pieces",
            { { "HTTP/1.1 404 Not Found\r\n\r\n" }, { "<html>missing</html>", 300 } }, false,
            UpdateCheck::Result::Outdated },
        ReplyCase { "flag seen while the server keeps the connection",
            { { headers + currentBody } }, true, UpdateCheck::Result::Current },
        ReplyCase { "flag after the first 4096 bytes",
            { { headers + QByteArray(4096, 'x') }, { currentBody, 300 } }, true,
            UpdateCheck::Result::Outdated }),
    CaseNameOfWhat());

TEST_F(UpdateCheckTest, ReplyCutShortByTheTimeOutIsJudgedAsItCame)
{
    // Headers without a flag on a connection that stays open: only the one-second time-out can end
    // the reading. Some bytes did arrive, so the result is Outdated and not NoReply.
    OneShotServer server(std::vector<Piece> { { headers } }, true);
    UpdateCheck check("127.0.0.1", server.port, std::chrono::seconds(1));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(check.run(), UpdateCheck::Result::Outdated);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(UpdateCheckTest, ServerThatTakesNoConnectionMeansNoReplyAfterTheTimeOut)
{
    FullAcceptQueue server;
    // With room left in the queue the connection would be made, and the test would no longer show
    // that the time-out covers connecting too.
    ASSERT_TRUE(server.full());
    UpdateCheck check("127.0.0.1", server.port(), std::chrono::seconds(1));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(check.run(), UpdateCheck::Result::NoReply);
    EXPECT_LT(
        std::chrono::steady_clock::now() - started, std::chrono::duration<double>(kPromptSeconds));
}

} // namespace
