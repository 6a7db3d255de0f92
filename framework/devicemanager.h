#pragma once

#include <string>

#include "framework/circuitinterface.h"
#include "framework/devinterface.h"
#include "framework/keyval.h"
#include "framework/singletonholder.h"

namespace Tovask {

constexpr const char* kThreadDevicePath = "/device/system/thread";
constexpr const char* kDbDevicePath = "/device/system/db";
constexpr const char* kNetDevicePath = "/device/system/net";

// The registry of devices by path.
class DeviceManager : public KeyVal<std::string, DevInterface> {
public:
    // Takes ownership of device; an earlier device under path is destroyed. 1 (and device
    // destroyed) for an empty path or a null device.
    int Register(const std::string& path, DevInterface* device);
    // 0 also when nothing was registered; 1 for an empty path.
    int Unregister(const std::string& path);
    // A new circuit of the device registered under devicePath, or null (err 1 when there is
    // no such device; otherwise the device sets err).
    CircuitInterface* CreateCircuit(
        const std::string& devicePath, const std::string& arg, int mode, void* extra, int* err);
};

// The registry: DeviceManagerHolder::Instance(); destroyed only by DeviceManagerHolder::Destroy()
// (AppFramework::FiniSystem), after which an access creates a new, empty registry.
typedef SingletonHolder<DeviceManager, false> DeviceManagerHolder;

} // namespace Tovask
