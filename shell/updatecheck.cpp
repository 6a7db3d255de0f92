#include "shell/updatecheck.h"

#include "framework/alternatesignalstack.h"
#include "framework/tovask.h"

#include <ace/Time_Value.h>

#include <memory>

namespace {

constexpr int replyLimit = 4096;
constexpr int connectMode = 1;

} // namespace

UpdateCheck::UpdateCheck(std::string serverHost, int serverPort, std::chrono::seconds limit)
    : m_host(std::move(serverHost))
    , m_port(serverPort)
    , m_timeout(limit)
    , m_state(std::make_shared<State>())
{
}

UpdateCheck::~UpdateCheck()
{
    stop();
}

QByteArray UpdateCheck::request()
{
    return QByteArrayLiteral("GET /software/update.xml HTTP/1.1\r\n\r\n");
}

QByteArray UpdateCheck::versionFlag()
{
    return QByteArrayLiteral("<flag>penvar.exe1.0.0.1</flag>");
}

UpdateCheck::Result UpdateCheck::judge(const QByteArray& reply)
{
    const int nul = reply.indexOf('\0');
    const QByteArray text = nul < 0 ? reply : reply.left(nul);
    if (text.isEmpty())
        return Result::NoReply;
    return text.contains(versionFlag()) ? Result::Current : Result::Outdated;
}

QString UpdateCheck::outdatedMessage(const QString& host, int port)
{
    const QString address = port == 80 ? host : host + QStringLiteral(":%1").arg(port);
    return QStringLiteral("有新的版本，请到官网http://") + address + QStringLiteral("/下载");
}

UpdateCheck::Result UpdateCheck::run()
{
    return check(m_host, m_port, m_timeout);
}

UpdateCheck::Result UpdateCheck::check(
    const std::string& host, int port, std::chrono::seconds timeout)
{
    QByteArray reply;
    try {
        const std::string address = host + ":" + std::to_string(port);
        int error = 0;
        // A server that takes no connection (its accept queue full) would hold a connect without
        // a time-out for minutes.
        ACE_Time_Value connectTimeout(static_cast<time_t>(timeout.count()), 0);
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kNetDevicePath, address, connectMode, &connectTimeout, &error));
        // A circuit that could not connect would only wait out the receive time-out.
        if (!circuit || error != 0)
            return Result::NoReply;
        QByteArray out = request();
        ACE_Time_Value sendTimeout(static_cast<time_t>(timeout.count()), 0);
        circuit->Write(out.data(), out.size(), &sendTimeout);
        reply = receive(*circuit, timeout);
    } catch (...) {
        return Result::NoReply;
    }
    return judge(reply);
}

// A server sends its reply in as many pieces as it likes (the headers first, the body later):
// the reply is what came until the flag was seen, the server closed, the limit was reached or
// the time-out passed, counted from the first receive.
QByteArray UpdateCheck::receive(Tovask::CircuitInterface& circuit, std::chrono::seconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    QByteArray reply;
    char buffer[replyLimit];
    while (reply.size() < replyLimit && judge(reply) != Result::Current) {
        const auto left
            = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        ACE_Time_Value wait(static_cast<time_t>(left.count() / 1000000),
            static_cast<suseconds_t>(left.count() % 1000000));
        const int received
            = circuit.Read(buffer, replyLimit - static_cast<int>(reply.size()), &wait);
        if (received <= 0)
            break;
        reply.append(buffer, received);
    }
    return reply;
}

void UpdateCheck::start(std::chrono::milliseconds delay, std::function<void(Result)> done)
{
    if (m_worker.joinable())
        return;
    m_worker = std::thread(
        &UpdateCheck::threadMain, m_host, m_port, m_timeout, m_state, delay, std::move(done));
}

bool UpdateCheck::stop(std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->cancelled = true;
    m_state->wake.notify_all();
    if (!m_worker.joinable())
        return true;
    if (!m_state->wake.wait_for(lock, patience, [this] { return m_state->finished; })) {
        // A connection that hangs must not hold up the program's exit.
        m_state->abandoned = true;
        lock.unlock();
        m_worker.detach();
        return false;
    }
    lock.unlock();
    m_worker.join();
    return true;
}

void UpdateCheck::threadMain(std::string host, int port, std::chrono::seconds timeout,
    std::shared_ptr<State> state, std::chrono::milliseconds delay, std::function<void(Result)> done)
{
    Tovask::AlternateSignalStack signalStack; // a stack overflow here still gets its crash dump
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->wake.wait_for(lock, delay, [&state] { return state->cancelled; })) {
            state->finished = true;
            state->wake.notify_all();
            return;
        }
    }
    const Result result = check(host, port, timeout);
    std::lock_guard<std::mutex> lock(state->mutex);
    // Reported under the lock, so that an owner that gave up waiting is never called back.
    if (!state->abandoned && done)
        done(result);
    state->finished = true;
    state->wake.notify_all();
}
