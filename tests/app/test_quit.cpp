// Closing the program ends the process at once, whatever its update check is doing: here the check
// is connected to a server that accepts and never answers (the check would wait 16 s for it).
#include "tests/common/tempdir.h"
#include "tests/common/xvfbdisplay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Generous for a loaded machine; the figure printed is what matters, well under a second.
constexpr auto exitBound = std::chrono::seconds(5);

// A server on 127.0.0.1 that takes every connection and never says a word.
class SilentServer {
public:
    SilentServer()
    {
        // Not handed down to the program the test starts.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_socket, 8) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd waiting { m_socket, POLLIN, 0 };
                if (::poll(&waiting, 1, 50) <= 0)
                    continue;
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client >= 0) {
                    m_clients.push_back(client);
                    ++m_accepted;
                }
            }
        });
    }
    ~SilentServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int client : m_clients)
            ::close(client);
        ::close(m_socket);
    }

    int port() const { return m_port; }
    int accepted() const { return m_accepted; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_accepted { 0 };
    std::vector<int> m_clients;
    std::thread m_thread;
};

// The program, started in a user folder of its own whose update check starts at once and asks
// the silent server.
class Program {
public:
    Program(const TempDir& home, const char* platform, int updatePort,
        const std::vector<std::string>& arguments)
    {
        std::ofstream config(home.path() + "/config.txt");
        config << "/config/system/log false\n"
               << "/config/browser/start qrc:/velmora/start.html\n"
               << "/config/update/host 127.0.0.1\n"
               << "/config/update/port " << updatePort << "\n"
               << "/config/update/delay 0\n";
        config.close();
        int output[2];
        if (::pipe(output) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("VELMORA_HOME", home.path().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", platform, 1);
            const std::string runtime = home.path() + "/runtime";
            ::mkdir(runtime.c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
            ::dup2(output[1], 1);
            ::close(output[0]);
            std::vector<char*> argv { const_cast<char*>(VELMORA_PROGRAM) };
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(VELMORA_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        m_output = output[0];
    }
    ~Program()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }

    // Waits until the program prints a line that holds text.
    bool waitForOutput(const std::string& text, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && m_text.find(text) == std::string::npos) {
            pollfd waiting { m_output, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_text.append(buffer, static_cast<size_t>(got));
        }
        return m_text.find(text) != std::string::npos;
    }

    // The exit status, or -1 when the process still runs after limit.
    int waitForExit(std::chrono::milliseconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_text;
};

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// Offscreen: the screenshot run quits as soon as its picture is saved, through the same exit as
// the close button, while the check waits for its answer.
TEST(QuitTest, QuitRightAfterStartEndsTheProcessAtOnce)
{
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    TempDir home;
    Program program(
        home, "offscreen", server.port(), { "--screenshot", home.path() + "/shot.png" });
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&server] { return server.accepted() > 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(program.waitForOutput("截图已保存", std::chrono::seconds(60)));
    const Clock::time_point quit = Clock::now();
    EXPECT_EQ(program.waitForExit(exitBound), 0);
    const double seconds = secondsSince(quit);
    std::printf("the process ended %.3f s after it quit\n", seconds);
    EXPECT_LT(seconds, std::chrono::duration<double>(exitBound).count());
}

// The real window under a window manager, closed with its close button (top right).
TEST(QuitTest, CloseButtonEndsTheProcessAtOnce)
{
    XvfbDisplay display;
    if (!display.start("1280x1024x24"))
        GTEST_SKIP() << display.why();
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    TempDir home;
    Program program(home, "xcb", server.port(), {});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&server] { return server.accepted() > 0; }, std::chrono::seconds(30)));
    ASSERT_EQ(
        std::system("timeout 30 xdotool search --sync --onlyvisible --class velmora >/dev/null"),
        0);
    // The frame fills the screen; the close button is the toolbar's last, 26 pixels square.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    Clock::time_point closed;
    int status = -1;
    while (status < 0 && Clock::now() < deadline) {
        ASSERT_EQ(std::system("xdotool mousemove 1265 15 click 1"), 0);
        closed = Clock::now();
        status = program.waitForExit(exitBound);
    }
    EXPECT_EQ(status, 0);
    const double seconds = secondsSince(closed);
    std::printf("the process ended %.3f s after the click on the close button\n", seconds);
    EXPECT_LT(seconds, std::chrono::duration<double>(exitBound).count());
}
