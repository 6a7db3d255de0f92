#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Tovask {
class CircuitInterface;
}

// Asks the vendor's web server once whether this build is current, through a circuit of the
// framework's network device. Runs on a thread of its own after a delay; the result is reported
// through a callback on that thread.
class UpdateCheck {
public:
    enum class Result {
        Current, // the reply holds the version flag
        Outdated, // a non-empty reply without the flag: the user is told
        NoReply, // no connection, no data, a time-out or an error: nothing is shown
    };

    // host:port is the circuit's argument; timeout bounds the connect, the send and the receive
    // each.
    UpdateCheck(
        std::string host, int port, std::chrono::seconds timeout = std::chrono::seconds(16));
    ~UpdateCheck();

    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // The 37 bytes sent: the request line and an empty line.
    static QByteArray request();
    static QByteArray versionFlag();
    // Judges a reply: its text up to the first NUL byte.
    static Result judge(const QByteArray& reply);
    // The message shown when the build is not current: the server's address, with its port
    // unless that is 80.
    static QString outdatedMessage(const QString& host, int port = 80);

    // One check, on the calling thread: connect, send the request, then receive until the flag
    // is seen, the server closes, 4096 bytes have come or the time-out has passed.
    Result run();

    // Starts the check on its own thread after delay; done runs on that thread. Only once.
    void start(std::chrono::milliseconds delay, std::function<void(Result)> done);
    // Cancels a check that is still waiting and waits up to patience for a running one to end.
    // False when it is still running: it is then left to end with the process, and done is not
    // called any more.
    bool stop(std::chrono::milliseconds patience = std::chrono::hours(1));

private:
    // What the check's thread shares with its owner; it outlives an abandoned owner.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancelled = false;
        bool finished = false;
        bool abandoned = false;
    };

    static Result check(const std::string& host, int port, std::chrono::seconds timeout);
    static QByteArray receive(Tovask::CircuitInterface& circuit, std::chrono::seconds timeout);
    static void threadMain(std::string host, int port, std::chrono::seconds timeout,
        std::shared_ptr<State> state, std::chrono::milliseconds delay,
        std::function<void(Result)> done);

    std::string m_host;
    int m_port;
    std::chrono::seconds m_timeout;
    std::shared_ptr<State> m_state;
    std::thread m_worker;
};
