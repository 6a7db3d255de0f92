#include "shell/updatecheck.h"

#include "framework/tovask.h"

#include <ace/Time_Value.h>

#include <memory>

namespace {

constexpr int replyLimit = 4096;
constexpr int connectMode = 1;

} // namespace

UpdateCheck::UpdateCheck(std::string serverHost, int serverPort, std::chrono::seconds limit)
    : host(std::move(serverHost))
    , port(serverPort)
    , timeout(limit)
    , state(std::make_shared<State>())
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

QString UpdateCheck::outdatedMessage(const QString& host)
{
    return QStringLiteral("有新的版本，请到官网http://") + host + QStringLiteral("/下载");
}

UpdateCheck::Result UpdateCheck::run()
{
    return check(host, port, timeout);
}

UpdateCheck::Result UpdateCheck::check(
    const std::string& host, int port, std::chrono::seconds timeout)
{
    QByteArray reply;
    try {
        const std::string address = host + ":" + std::to_string(port);
        int error = 0;
        std::unique_ptr<Tovask::CircuitInterface> circuit(
            Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kNetDevicePath, address, connectMode, nullptr, &error));
        // A circuit that could not connect would only wait out the receive time-out.
        if (!circuit || error != 0)
            return Result::NoReply;
        const auto seconds = static_cast<time_t>(timeout.count());
        QByteArray out = request();
        ACE_Time_Value sendTimeout(seconds, 0);
        circuit->Write(out.data(), out.size(), &sendTimeout);
        QByteArray buffer(replyLimit + 1, '\0');
        ACE_Time_Value receiveTimeout(seconds, 0);
        const int received = circuit->Read(buffer.data(), replyLimit, &receiveTimeout);
        if (received > 0)
            reply = buffer.left(received);
    } catch (...) {
        return Result::NoReply;
    }
    return judge(reply);
}

void UpdateCheck::start(std::chrono::milliseconds delay, std::function<void(Result)> done)
{
    if (worker.joinable())
        return;
    worker
        = std::thread(&UpdateCheck::threadMain, host, port, timeout, state, delay, std::move(done));
}

bool UpdateCheck::stop(std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cancelled = true;
    state->wake.notify_all();
    if (!worker.joinable())
        return true;
    if (!state->wake.wait_for(lock, patience, [this] { return state->finished; })) {
        // A connection that hangs must not hold up the program's exit.
        state->abandoned = true;
        lock.unlock();
        worker.detach();
        return false;
    }
    lock.unlock();
    worker.join();
    return true;
}

void UpdateCheck::threadMain(std::string host, int port, std::chrono::seconds timeout,
    std::shared_ptr<State> state, std::chrono::milliseconds delay, std::function<void(Result)> done)
{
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
