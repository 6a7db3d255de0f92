#pragma once

#include <string>

#include <ace/Time_Value.h>

#include "framework/base.h"
#include "framework/devinterface.h"
#include "framework/keyval.h"
#include "framework/netserverinfo.h"

namespace Tovask {

// Hands out circuits on TCP connections: outgoing ones (connect mode) and ones accepted on a
// listening port, with one accept thread per port (accept mode). Destroying the device stops
// and joins its accept threads.
class NetDevice : public Base<_NoCountPolicy, Loki::SingleThreaded>,
                  public DevInterface,
                  public Loki::ObjectLevelLockable<NetDevice> {
public:
    typedef Loki::ObjectLevelLockable<NetDevice> Lockable;

    NetDevice() = default;
    ~NetDevice() override = default;

    // mode 1 (connect): arg is "host:port", extra null or an ACE_Time_Value* that bounds the
    // connect (null: no limit); a circuit is returned even when connecting failed or timed out
    // (err 1). Otherwise (accept): arg is a port number, extra an ACE_Time_Value* to wait for a
    // connection (null: do not wait); null with err 1 when none arrived. err 3: invalid port,
    // or no ":" in connect mode.
    CircuitInterface* CreateCircuit(
        const std::string& arg, int mode, void* extra, int* err) override;

    // How long one accept waits before the thread looks at g_bRunning again.
    static ACE_Time_Value AcceptWait() { return ACE_Time_Value(3600, 1000000); }

private:
    CircuitInterface* Connect(const std::string& arg, ACE_Time_Value* timeout, int* err);
    CircuitInterface* Accept(const std::string& arg, ACE_Time_Value* timeout, int* err);
    _NetServerInfo* ServerFor(unsigned short port);

    static ACE_THR_FUNC_RETURN ProcThread(void* arg);
    static void AcceptLoop(_NetServerInfo& server);

    KeyVal<unsigned long, _NetServerInfo> m_ports;
};

} // namespace Tovask
