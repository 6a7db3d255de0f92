#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// `rclone serve webdav` of a folder on 127.0.0.1 for the life of the object, optionally with a
// user and password. ok() is false when rclone is missing or did not start listening.
class WebdavServer {
public:
    WebdavServer(
        const std::string& folder, const std::string& user = {}, const std::string& password = {})
    {
        // The port is free when chosen, but another test may take it before rclone does: then
        // rclone ends at once, or something else answers there. A few ports are tried.
        for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
            m_port = FreePort();
            Start(folder, user, password);
            for (int i = 0; i < 600 && Running() && !Listening(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            m_ok = Running() && Listening();
            // An rclone that found the port taken ends within moments of starting.
            if (m_ok)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            m_ok = m_ok && Running();
            if (!m_ok)
                Stop();
        }
    }
    ~WebdavServer() { Stop(); }
    WebdavServer(const WebdavServer&) = delete;
    WebdavServer& operator=(const WebdavServer&) = delete;

    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // A loopback port that refuses every connection for the life of the object: bound, so that
    // nothing else can listen there, and never listening.
    class ClosedPort {
    public:
        ClosedPort()
            : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
        {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                m_port = ntohs(address.sin_port);
        }
        ~ClosedPort() { ::close(m_fd); }
        ClosedPort(const ClosedPort&) = delete;
        ClosedPort& operator=(const ClosedPort&) = delete;
        int port() const { return m_port; }

    private:
        int m_fd;
        int m_port = 0;
    };

    // A loopback port nobody listens on at the moment.
    static int FreePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

private:
    void Start(const std::string& folder, const std::string& user, const std::string& password)
    {
        std::vector<std::string> words { "rclone", "serve", "webdav", folder, "--addr",
            "127.0.0.1:" + std::to_string(m_port), "--quiet" };
        if (!user.empty())
            words.insert(words.end(), { "--user", user, "--pass", password });
        m_pid = ::fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            _exit(127);
        }
    }

    // The server process has not ended.
    bool Running()
    {
        if (m_pid <= 0)
            return false;
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0)
            return true;
        m_pid = -1;
        return false;
    }

    bool Listening() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected
            = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    int m_port = 0;
    pid_t m_pid = -1;
    bool m_ok = false;
};
