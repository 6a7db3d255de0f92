#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/base.h"
#include "framework/devinterface.h"

namespace Tovask {

class Thread;

// A pool of worker threads: 8 at construction, more on demand, never fewer. Each circuit
// borrows one worker for its lifetime.
class ThreadDevice : public Base<_NoCountPolicy, Loki::SingleThreaded>,
                     public DevInterface,
                     public Loki::ObjectLevelLockable<ThreadDevice> {
public:
    typedef Loki::ObjectLevelLockable<ThreadDevice> Lockable;

    static constexpr int kInitialWorkers = 8;

    ThreadDevice();
    // Stops and joins the idle workers. Circuits must be released before.
    ~ThreadDevice() override;

    // arg, mode and extra are ignored; err 0. A circuit on the most recently returned worker.
    CircuitInterface* CreateCircuit(
        const std::string& arg, int mode, void* extra, int* err) override;

    // Waits until the worker's tasks have ended and puts it back on the pool.
    void Release(Thread* worker);

    std::size_t IdleCount() const;

private:
    std::vector<Thread*> m_idle;
};

} // namespace Tovask
