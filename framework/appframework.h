#pragma once

#include "framework/base.h"

namespace Tovask {

// Starts and stops the framework's services. The program's subclass is MyFramework.
class AppFramework : public Base<_NoCountPolicy, Loki::SingleThreaded> {
public:
    ~AppFramework() override = default;
    virtual int Init() { return 0; }
    virtual int Run() { return 0; }
    virtual int Fini() { return 0; }

    // Raises g_bRunning, prepares the configuration and the log, registers the thread, database
    // and network devices and installs the crash-dump handler.
    int InitSystem();
    // Clears g_bRunning, unregisters the network, database and thread devices (stopping their
    // threads) and destroys the registry.
    int FiniSystem();
};

} // namespace Tovask
