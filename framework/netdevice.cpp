/*
 * Makes circuits on TCP connections. Outgoing ones are connected on the calling thread; incoming
 * ones are taken from a queue that an accept thread fills, one thread per port, started by the
 * first request for that port. Callers learn the outcome through err: 0 for success, 1 for a
 * failed connection or a wait that ended with nothing, 3 for an unusable argument.
 */
#include "framework/netdevice.h"

#include <cstdlib>
#include <memory>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>

#include "framework/alternatesignalstack.h"
#include "framework/log.h"
#include "framework/netcircuit.h"
#include "framework/running.h"

namespace Tovask {

namespace {

void SetError(int* err, int value)
{
    if (err)
        *err = value;
}

} // namespace

CircuitInterface* NetDevice::CreateCircuit(const std::string& arg, int mode, void* extra, int* err)
{
    // Any mode other than 1 accepts. The cast is unchecked, so extra must be null or point to an
    // ACE_Time_Value.
    if (mode == 1)
        return Connect(arg, static_cast<ACE_Time_Value*>(extra), err);
    return Accept(arg, static_cast<ACE_Time_Value*>(extra), err);
}

CircuitInterface* NetDevice::Connect(const std::string& arg, ACE_Time_Value* timeout, int* err)
{
    const std::string::size_type colon = arg.find(':');
    if (colon == std::string::npos) {
        SetError(err, 3);
        return nullptr;
    }
    const std::string host = arg.substr(0, colon);
    // A leading colon means port 80 of an empty host; the text after it is not used.
    const std::string portText = colon == 0 ? "80" : arg.substr(colon + 1);
    const int port = std::atoi(portText.c_str());
    // The highest port accepted is 65534.
    if (port < 0 || port >= 65535) {
        SetError(err, 3);
        return nullptr;
    }
    auto stream = std::make_unique<ACE_SOCK_Stream>();
    SetError(err, 0);
    ACE_INET_Addr address;
    const bool resolved
        = !host.empty() && address.set(static_cast<u_short>(port), host.c_str(), 1, AF_UNSPEC) == 0;
    ACE_SOCK_Connector connector;
    if (!resolved || connector.connect(*stream, address, timeout, ACE_Addr::sap_any, 0) == -1) {
        SetError(err, 1);
        // A connect that timed out leaves a half-open socket: the circuit gets none.
        stream->close();
    }
    // A failed connection still returns a circuit, so the caller must look at err and not only for
    // null. Reads on that circuit return -1 at once.
    return new NetCircuit(stream.release());
}

_NetServerInfo* NetDevice::ServerFor(unsigned short port)
{
    // Lookup and insertion under one lock: two first requests for a port start one thread.
    Lockable::Lock guard(*this);
    _NetServerInfo* server = m_ports.Get(port);
    if (server)
        return server;
    server = new _NetServerInfo(port);
    server->Start(&NetDevice::ProcThread);
    // Stored for later requests, which then share this server's thread and queue.
    m_ports.Set(port, server);
    return server;
}

CircuitInterface* NetDevice::Accept(const std::string& arg, ACE_Time_Value* timeout, int* err)
{
    const unsigned short port = static_cast<unsigned short>(std::atoi(arg.c_str()));
    if (port == 65535) {
        SetError(err, 3);
        return nullptr;
    }
    _NetServerInfo* server = ServerFor(port);
    // The queue entry is destroyed on return; its stream lives on in the circuit.
    std::unique_ptr<_NetInfo> connection(server->queue.Pop(timeout));
    if (!connection) {
        SetError(err, 1);
        return nullptr;
    }
    SetError(err, 0);
    auto* circuit = new NetCircuit(connection->TakeStream());
    auto* peer = new _InfoItem;
    peer->text = connection->peer;
    // From here the circuit's information table owns the item and deletes it.
    circuit->SetInfo(kPeerAddressInfoKey, peer);
    return circuit;
}

ACE_THR_FUNC_RETURN NetDevice::ProcThread(void* arg)
{
    auto* server = static_cast<_NetServerInfo*>(arg);
    AlternateSignalStack signalStack; // a stack overflow here still gets its crash dump
    // An exception that left the thread function would end the whole process.
    try {
        AcceptLoop(*server);
    } catch (...) {
        LogHolder::Instance().Write("NetDevice::ProcThread Accept function exception");
    }
    return 0;
}

void NetDevice::AcceptLoop(_NetServerInfo& server)
{
    if (server.OpenAcceptor() == -1) {
        if (!server.Stopping())
            LogHolder::Instance().Write("acceptor.open fail");
        return;
    }
    while (g_bRunning && !server.Stopping()) {
        try {
            auto stream = std::make_unique<ACE_SOCK_Stream>();
            ACE_INET_Addr peer;
            // The wait is set anew for each round, and when it runs out the loop looks at the stop
            // flags again.
            ACE_Time_Value wait = AcceptWait();
            if (server.acceptor.accept(*stream, &peer, &wait, false) == -1)
                continue;
            // Stopping may have begun during the accept; such a connection is closed, not queued.
            if (!g_bRunning || server.Stopping()) {
                stream->close();
                break;
            }
            char address[260] = {};
            peer.get_host_addr(address, sizeof address);
            server.queue.Push(new _NetInfo(stream.release(), address));
        } catch (...) {
            // Caught inside the loop, so trouble with one connection does not end accepting on the
            // port.
            LogHolder::Instance().Write("NetDevice::Accept throw exception!");
        }
    }
    server.CloseAcceptor();
}

} // namespace Tovask
