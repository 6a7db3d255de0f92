/*
 * Lends worker threads to circuits. CreateCircuit takes one from the idle list, or makes one when
 * the list is empty, and Release puts it back, so a ninth circuit at the same time makes the pool
 * grow to nine. The object's lock guards the list.
 */
#include "framework/threaddevice.h"

#include "framework/thread.h"
#include "framework/threadcircuit.h"

namespace Tovask {

ThreadDevice::ThreadDevice()
{
    Lockable::Lock guard(*this);
    for (int i = 0; i < kInitialWorkers; ++i)
        m_idle.push_back(new Thread);
}

ThreadDevice::~ThreadDevice()
{
    Lockable::Lock guard(*this);
    // A worker still lent to a circuit is not in this list, so neither loop reaches it.
    for (Thread* worker : m_idle)
        worker->Stop();
    for (Thread* worker : m_idle)
        delete worker;
    m_idle.clear();
}

CircuitInterface* ThreadDevice::CreateCircuit(const std::string&, int, void*, int* err)
{
    Lockable::Lock guard(*this);
    if (err)
        *err = 0;
    Thread* worker = nullptr;
    if (m_idle.empty()) {
        worker = new Thread;
    } else {
        worker = m_idle.back();
        m_idle.pop_back();
    }
    return new ThreadCircuit(this, worker);
}

void ThreadDevice::Release(Thread* worker)
{
    // Waiting outside the device's lock lets a task of this worker ask for circuits meanwhile.
    worker->WaitIdle();
    Lockable::Lock guard(*this);
    m_idle.push_back(worker);
}

std::size_t ThreadDevice::IdleCount() const
{
    Lockable::Lock guard(*this);
    return m_idle.size();
}

} // namespace Tovask
