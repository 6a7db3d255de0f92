/*
 * Keeps an accepted connection until it is handed out: TakeStream empties the pointer, so the
 * destructor closes and deletes only a stream nobody took.
 */
#include "framework/netinfo.h"

#include <ace/SOCK_Stream.h>

namespace Tovask {

_NetInfo::_NetInfo(ACE_SOCK_Stream* connection, const std::string& peerAddress)
    : stream(connection)
    , peer(peerAddress)
{
}

_NetInfo::~_NetInfo()
{
    if (!stream)
        return;
    stream->close();
    delete stream;
}

ACE_SOCK_Stream* _NetInfo::TakeStream()
{
    ACE_SOCK_Stream* taken = stream;
    stream = nullptr;
    return taken;
}

} // namespace Tovask
