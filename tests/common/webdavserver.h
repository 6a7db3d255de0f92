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
        : m_port(FreePort())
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
        for (int i = 0; i < 600 && m_pid > 0 && !Listening(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        m_ok = m_pid > 0 && Listening();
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

    int m_port;
    pid_t m_pid = -1;
    bool m_ok = false;
};
