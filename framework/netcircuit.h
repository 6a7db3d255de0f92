#pragma once

#include <string>

#include "framework/base.h"
#include "framework/circuitinterface.h"
#include "framework/info.h"
#include "framework/infoitem.h"

class ACE_SOCK_Stream;

namespace Tovask {

// The information key under which an accepted circuit keeps its peer's address.
constexpr const char* kPeerAddressInfoKey = "/netcircuit/extinfo/ip";

// A circuit on one TCP connection. Time-outs are relative; null waits without limit.
class NetCircuit : public Base<_NoCountPolicy, Loki::SingleThreaded>, public CircuitInterface {
public:
    // Takes ownership of stream (which may be one whose connection failed).
    explicit NetCircuit(ACE_SOCK_Stream* stream);
    ~NetCircuit() override;

    // One receive of at most length bytes: the count received, 0 when the peer has closed
    // (or there is no stream), -1 on error or time-out.
    int Read(void* buffer, int length, ACE_Time_Value* timeout) override;
    // Sends all length bytes: 0 whether or not that worked; 1 without a stream.
    int Write(void* buffer, int length, ACE_Time_Value* timeout) override;
    _InfoItem* GetInfo(const std::string& key) override;
    // 0, or 3 for a null item; an earlier item under key is destroyed.
    int SetInfo(const std::string& key, _InfoItem* item) override;

private:
    ACE_SOCK_Stream* m_pStream;
    Info<std::string, _InfoItem> m_info;
};

} // namespace Tovask
