#pragma once

#include <string>

class ACE_Time_Value;

namespace Tovask {

struct _InfoItem;

// A channel handed out by a device. Owned by whoever asked for it; deleted after use.
class CircuitInterface {
public:
    virtual ~CircuitInterface() = default;
    virtual int Read(void* buffer, int length, ACE_Time_Value* timeout) = 0;
    virtual int Write(void* buffer, int length, ACE_Time_Value* timeout) = 0;
    // The circuit keeps ownership of the item returned.
    virtual _InfoItem* GetInfo(const std::string& key) = 0;
    // Takes ownership of item.
    virtual int SetInfo(const std::string& key, _InfoItem* item) = 0;
};

} // namespace Tovask
