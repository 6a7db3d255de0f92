#pragma once

#include <ace/Event.h>
#include <ace/OS_NS_Thread.h>
#include <ace/Time_Value.h>

#include "framework/base.h"
#include "framework/queue.h"
#include "framework/threadtask.h"

namespace Tovask {

// One worker thread that runs the tasks posted to it, one at a time, in order.
// Destroying it wakes the thread from its wait, lets a running task finish, and joins it.
class Thread : public Base<_NoCountPolicy, Loki::SingleThreaded>,
               public Loki::ObjectLevelLockable<Thread> {
public:
    typedef Loki::ObjectLevelLockable<Thread> Lockable;

    Thread();
    ~Thread() override;

    // Queues task (taking ownership). 0.
    int Post(ThreadFunctor* task);
    void SetPriority(int priority);
    // Returns when every task posted so far has ended; at once when there is none, or when
    // the thread has ended.
    void WaitIdle();

    // Asks the thread to end once its running task has finished, without waiting for it (the
    // destructor joins it). Stopping every worker first lets them end side by side.
    void Stop();

    bool Busy() const;
    ACE_thread_t Id() const { return m_threadId; }

    // How long the worker waits for a task before it looks at g_bRunning again.
    static ACE_Time_Value TaskWait() { return ACE_Time_Value(3600, 1000000); }

private:
    static ACE_THR_FUNC_RETURN Entry(void* self);
    void Run();
    void TaskEnded();

    bool m_running = true;
    bool m_busy = false;
    bool m_ended = false;
    int m_pending = 0;
    ACE_hthread_t m_thread = 0;
    ACE_thread_t m_threadId {};
    bool m_started = false;
    Queue<ThreadFunctor> m_tasks;
    ACE_Event m_idle;
};

} // namespace Tovask
