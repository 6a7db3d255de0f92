#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// A port on 127.0.0.1 whose accept queue is full: it listens and never accepts, and clients have
// connected until the system drops further connection requests. A connect to it then waits (the
// system retries for about two minutes) until its own time-out ends it.
class FullAcceptQueue {
public:
    FullAcceptQueue()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int attempt = 0; attempt < 64 && !m_full; ++attempt) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_clients.push_back(client);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                continue;
            if (errno != EINPROGRESS)
                return;
            // A loopback connect completes at once unless its request was dropped.
            pollfd pending { client, POLLOUT, 0 };
            m_full = ::poll(&pending, 1, 500) == 0;
        }
    }
    ~FullAcceptQueue()
    {
        for (const int client : m_clients)
            ::close(client);
        ::close(m_listener);
    }
    FullAcceptQueue(const FullAcceptQueue&) = delete;
    FullAcceptQueue& operator=(const FullAcceptQueue&) = delete;

    // False when the queue could not be filled (the test cannot run).
    bool full() const { return m_full; }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_clients;
};
