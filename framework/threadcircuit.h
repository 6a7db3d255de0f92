#pragma once

#include <string>

#include "framework/base.h"
#include "framework/circuitinterface.h"

namespace Tovask {

class Thread;
class ThreadDevice;

// A circuit bound to one worker of the ThreadDevice for its lifetime. Deleting it waits for
// the worker's tasks to end and returns the worker to the pool.
class ThreadCircuit : public Base<_NoCountPolicy, Loki::SingleThreaded>, public CircuitInterface {
public:
    ThreadCircuit(ThreadDevice* device, Thread* worker);
    ~ThreadCircuit() override;

    int Read(void* buffer, int length, ACE_Time_Value* timeout) override;
    // record points to a _ThreadTask whose task is handed to the worker, and whose priority
    // the worker gets; length must be positive. 0, or 1 when refused.
    int Write(void* record, int length, ACE_Time_Value* timeout) override;
    _InfoItem* GetInfo(const std::string& key) override;
    int SetInfo(const std::string& key, _InfoItem* item) override;

    Thread* Worker() const { return m_pWorker; }

private:
    ThreadDevice* m_pDevice;
    Thread* m_pWorker;
};

} // namespace Tovask
