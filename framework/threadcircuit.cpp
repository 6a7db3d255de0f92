/*
 * Passes tasks written to the circuit on to its one worker, which the destructor gives back to the
 * device. Reading and named information are refused.
 */
#include "framework/threadcircuit.h"

#include "framework/infoitem.h"
#include "framework/thread.h"
#include "framework/threaddevice.h"
#include "framework/threadtask.h"

namespace Tovask {

ThreadCircuit::ThreadCircuit(ThreadDevice* device, Thread* worker)
    : m_pDevice(device)
    , m_pWorker(worker)
{
}

ThreadCircuit::~ThreadCircuit()
{
    if (m_pDevice && m_pWorker)
        m_pDevice->Release(m_pWorker);
}

int ThreadCircuit::Read(void*, int, ACE_Time_Value*)
{
    return 1;
}

int ThreadCircuit::Write(void* record, int length, ACE_Time_Value*)
{
    if (!m_pWorker || !record || length <= 0)
        return 1;
    auto* task = static_cast<_ThreadTask*>(record);
    ThreadFunctor* work = task->task;
    // The worker is about to own the task, so the record must not keep a pointer to it.
    task->task = nullptr;
    // A record without a task only changes the priority.
    if (work)
        m_pWorker->Post(work);
    m_pWorker->SetPriority(task->priority);
    return 0;
}

_InfoItem* ThreadCircuit::GetInfo(const std::string&)
{
    return nullptr;
}

int ThreadCircuit::SetInfo(const std::string&, _InfoItem* item)
{
    // The item is taken over even though it is refused.
    delete item;
    return 1;
}

} // namespace Tovask
