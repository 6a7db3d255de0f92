#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// A private X display for a test that needs a real window: Xvfb on a free display number and the
// openbox window manager on it. Both end with the object. A test without them skips.
class XvfbDisplay {
public:
    // The exit code that ctest takes for a skipped test (SKIP_RETURN_CODE).
    static constexpr int skipCode = 77;

    XvfbDisplay() = default;
    ~XvfbDisplay()
    {
        stop(m_windowManager);
        stop(m_server);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False, with the reason in why(), when the display or its window manager did not come up.
    bool start(const char* screen = "1280x1024x24")
    {
        if (!found("Xvfb") || !found("openbox") || !found("xdotool") || !found("xprop"))
            return fail("Xvfb, openbox, xdotool or xprop is not installed");
        int ready[2];
        if (::pipe(ready) != 0)
            return fail("no pipe");
        m_server = ::fork();
        if (m_server == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (m_server < 0 || number.empty())
            return fail("Xvfb did not start");
        m_display = ":" + number;
        ::setenv("DISPLAY", m_display.c_str(), 1);
        m_windowManager = ::fork();
        if (m_windowManager == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (windowManagerRuns())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fail("openbox did not start");
    }

    const std::string& display() const { return m_display; }
    const std::string& why() const { return m_why; }

private:
    static bool found(const char* program)
    {
        const std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
        return std::system(probe.c_str()) == 0;
    }

    static bool windowManagerRuns()
    {
        FILE* out = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (!out)
            return false;
        char line[256] = {};
        const bool got = std::fgets(line, sizeof line, out) != nullptr;
        ::pclose(out);
        return got && std::string(line).find("window id") != std::string::npos;
    }

    static void stop(pid_t& child)
    {
        if (child <= 0)
            return;
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        child = -1;
    }

    bool fail(const char* reason)
    {
        m_why = reason;
        return false;
    }

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_why;
};
