/*
 * Screens out empty paths and null devices before using the inherited registry, and forwards
 * circuit requests to the device found.
 */
#include "framework/devicemanager.h"

namespace Tovask {

int DeviceManager::Register(const std::string& path, DevInterface* device)
{
    if (path.empty() || !device) {
        // Ownership passed with the call, so a refused device is destroyed too; deleting null does
        // nothing.
        delete device;
        return 1;
    }
    Set(path, device);
    return 0;
}

int DeviceManager::Unregister(const std::string& path)
{
    if (path.empty())
        return 1;
    return Remove(path);
}

CircuitInterface* DeviceManager::CreateCircuit(
    const std::string& devicePath, const std::string& arg, int mode, void* extra, int* err)
{
    if (err)
        *err = 0;
    DevInterface* device = devicePath.empty() ? nullptr : Get(devicePath);
    if (!device) {
        if (err)
            *err = 1;
        return nullptr;
    }
    return device->CreateCircuit(arg, mode, extra, err);
}

} // namespace Tovask
