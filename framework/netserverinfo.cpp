#include "framework/netserverinfo.h"

#include <sys/socket.h>

#include <ace/INET_Addr.h>
#include <ace/Thread.h>

namespace Tovask {

namespace {

// The largest backlog the system allows.
constexpr int kBacklog = 0x7FFFFFFF;

} // namespace

_NetServerInfo::_NetServerInfo(unsigned short listenPort)
    : port(listenPort)
{
}

_NetServerInfo::~_NetServerInfo()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
        // Ends a blocked accept at once instead of after its hour-long wait.
        if (m_listening)
            ::shutdown(acceptor.get_handle(), SHUT_RDWR);
    }
    if (started)
        ACE_Thread::join(thread);
    CloseAcceptor();
}

bool _NetServerInfo::Start(ACE_THR_FUNC function)
{
    started
        = ACE_Thread::spawn(function, this, THR_NEW_LWP | THR_JOINABLE, &threadId, &thread) == 0;
    if (started)
        ACE_Thread::setprio(thread, 1); // the system may refuse it: not needed to work
    return started;
}

int _NetServerInfo::OpenAcceptor()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_stopping)
        return -1;
    const ACE_INET_Addr any(port);
    if (acceptor.open(any, 0, PF_UNSPEC, kBacklog, 0) == -1)
        return -1;
    m_listening = true;
    return 0;
}

void _NetServerInfo::CloseAcceptor()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_listening)
        return;
    acceptor.close();
    m_listening = false;
}

bool _NetServerInfo::Stopping() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_stopping;
}

} // namespace Tovask
