#pragma once

#include <string>

namespace Tovask {

class CircuitInterface;

// A named provider of circuits, registered with the DeviceManager.
class DevInterface {
public:
    virtual ~DevInterface() = default;
    // arg and mode are interpreted by the device; err (may be null) receives 0 success,
    // 1 failure, 3 invalid argument. The caller owns the circuit returned.
    virtual CircuitInterface* CreateCircuit(const std::string& arg, int mode, void* extra, int* err)
        = 0;
};

} // namespace Tovask
