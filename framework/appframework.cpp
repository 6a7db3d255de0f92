/*
 * Starts the process-wide services and stops them in the opposite order. The devices go in as
 * thread, database, network and come out as network, database, thread.
 */
#include "framework/appframework.h"

#include <cstdlib>
#include <string>

#include "framework/config.h"
#include "framework/crashdumpfilter.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "framework/log.h"
#include "framework/netdevice.h"
#include "framework/running.h"
#include "framework/settings.h"
#include "framework/threaddevice.h"

namespace Tovask {

int AppFramework::InitSystem()
{
    g_bRunning = 1;
    // Get returns an empty text for an absent key, so true is set only when the configuration
    // gives no value of its own.
    if (ConfigHolder::Instance().Get(Settings::systemLog.Key()).empty())
        Settings::systemLog.Set(true);
    LogHolder::Instance().SetLevel(static_cast<int>(Settings::logLevel.Value()));

    DeviceManager& devices = DeviceManagerHolder::Instance();
    devices.Register(kThreadDevicePath, new ThreadDevice);
    devices.Register(kDbDevicePath, new DbDevice);
    devices.Register(kNetDevicePath, new NetDevice);
    // The process error mode (0x8001: no critical-error boxes) has no meaning on Linux.
    CrashDumpFilter::Install();
    return 0;
}

int AppFramework::FiniSystem()
{
    g_bRunning = 0;
    DeviceManager& devices = DeviceManagerHolder::Instance();
    devices.Unregister(kNetDevicePath);
    devices.Unregister(kDbDevicePath);
    devices.Unregister(kThreadDevicePath);
    // Destroyed last, because the Unregister calls above still work through the reference to it.
    DeviceManagerHolder::Destroy();
    return 0;
}

} // namespace Tovask
