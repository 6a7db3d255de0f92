#include "framework/netcircuit.h"

#include <sys/socket.h>

#include <ace/SOCK_Stream.h>

namespace Tovask {

NetCircuit::NetCircuit(ACE_SOCK_Stream* stream)
    : m_pStream(stream)
{
}

NetCircuit::~NetCircuit()
{
    if (!m_pStream)
        return;
    m_pStream->close();
    delete m_pStream;
}

int NetCircuit::Read(void* buffer, int length, ACE_Time_Value* timeout)
{
    if (!m_pStream)
        return 0;
    // A stream whose connection failed has no socket: fail at once instead of after the wait.
    if (!buffer || length <= 0 || m_pStream->get_handle() == ACE_INVALID_HANDLE)
        return -1;
    return static_cast<int>(m_pStream->recv(buffer, static_cast<size_t>(length), timeout));
}

int NetCircuit::Write(void* buffer, int length, ACE_Time_Value* timeout)
{
    if (!m_pStream)
        return 1;
    if (!buffer || length <= 0)
        return 0;
    // No SIGPIPE: a peer that has gone away must not end the process.
    m_pStream->send_n(buffer, static_cast<size_t>(length), MSG_NOSIGNAL, timeout);
    return 0;
}

_InfoItem* NetCircuit::GetInfo(const std::string& key)
{
    return m_info.Get(key);
}

int NetCircuit::SetInfo(const std::string& key, _InfoItem* item)
{
    return m_info.Set(key, item);
}

} // namespace Tovask
