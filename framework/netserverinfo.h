#pragma once

#include <mutex>

#include <ace/OS_NS_Thread.h>
#include <ace/SOCK_Acceptor.h>

#include "framework/netinfo.h"
#include "framework/queue.h"

namespace Tovask {

// A listening port of the NetDevice: its accept thread and the connections it accepted.
// Destroying the record stops the accept thread (waking it from its wait) and joins it.
struct _NetServerInfo {
    explicit _NetServerInfo(unsigned short listenPort);
    ~_NetServerInfo();
    _NetServerInfo(const _NetServerInfo&) = delete;
    _NetServerInfo& operator=(const _NetServerInfo&) = delete;

    // Starts the accept thread; false when it could not be created.
    bool Start(ACE_THR_FUNC function);

    // Opens the listening socket unless the record is being stopped. 0, or -1.
    int OpenAcceptor();
    void CloseAcceptor();
    bool Stopping() const;

    ACE_hthread_t thread = 0;
    ACE_thread_t threadId {};
    bool started = false;
    Queue<_NetInfo> queue;
    unsigned short port;
    ACE_SOCK_Acceptor acceptor;

private:
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    bool m_listening = false;
};

} // namespace Tovask
