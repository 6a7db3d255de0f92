#pragma once

#include <string>

class ACE_SOCK_Stream;

namespace Tovask {

// One accepted connection waiting in a port's queue to be handed out.
struct _NetInfo {
    _NetInfo(ACE_SOCK_Stream* connection, const std::string& peerAddress);
    ~_NetInfo();
    _NetInfo(const _NetInfo&) = delete;
    _NetInfo& operator=(const _NetInfo&) = delete;

    // Hands the stream over to a new owner.
    ACE_SOCK_Stream* TakeStream();

    ACE_SOCK_Stream* stream;
    // The peer's numeric address, without the port.
    std::string peer;
};

} // namespace Tovask
