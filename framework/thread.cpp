/*
 * Runs posted tasks on one worker thread and lets callers wait for them. Post raises m_pending and
 * queues the task; Run executes it and calls TaskEnded, which lowers the count and signals m_idle,
 * where WaitIdle waits. The object's lock guards m_running, m_busy, m_ended and m_pending.
 */
#include "framework/thread.h"

#include <memory>

#include <ace/Thread.h>

#include "framework/alternatesignalstack.h"
#include "framework/log.h"
#include "framework/running.h"

namespace Tovask {

Thread::Thread()
    : m_idle(0, 0, USYNC_THREAD)
{
    m_idle.reset();
    m_started = ACE_Thread::spawn(
                    &Thread::Entry, this, THR_NEW_LWP | THR_JOINABLE, &m_threadId, &m_thread)
        == 0;
    if (!m_started) {
        Lockable::Lock guard(*this);
        // Without a worker, WaitIdle would otherwise wait forever for tasks posted later.
        m_ended = true;
    }
}

Thread::~Thread()
{
    Stop();
    if (m_started)
        ACE_Thread::join(m_thread);
}

void Thread::Stop()
{
    {
        Lockable::Lock guard(*this);
        m_running = false;
    }
    m_tasks.Wake();
}

int Thread::Post(ThreadFunctor* task)
{
    if (!task)
        return 0;
    {
        Lockable::Lock guard(*this);
        // Counting before the push keeps a fast worker from lowering m_pending before it was
        // raised.
        ++m_pending;
    }
    m_tasks.Push(task);
    return 0;
}

void Thread::SetPriority(int priority)
{
    // The system may refuse a priority its scheduling policy does not have; that is no error.
    if (m_started)
        ACE_Thread::setprio(m_thread, priority);
}

void Thread::WaitIdle()
{
    for (;;) {
        {
            Lockable::Lock guard(*this);
            if (m_pending == 0 || m_ended)
                break;
        }
        // The wait is outside the lock, which TaskEnded needs. A wake-up is only a hint: with two
        // tasks pending, the first to end leaves 1 and the loop waits again.
        m_idle.wait();
    }
    m_idle.reset();
}

bool Thread::Busy() const
{
    Lockable::Lock guard(*this);
    return m_busy;
}

ACE_THR_FUNC_RETURN Thread::Entry(void* self)
{
    // A task that overflows the stack still gets its crash dump.
    AlternateSignalStack signalStack;
    static_cast<Thread*>(self)->Run();
    return 0;
}

void Thread::TaskEnded()
{
    {
        Lockable::Lock guard(*this);
        m_busy = false;
        --m_pending;
    }
    m_idle.signal();
}

void Thread::Run()
{
    for (;;) {
        {
            Lockable::Lock guard(*this);
            if (!m_running || !g_bRunning)
                break;
        }
        const ACE_Time_Value wait = TaskWait();
        std::unique_ptr<ThreadFunctor> task(m_tasks.Pop(&wait));
        if (!task)
            continue;
        if (!g_bRunning)
            break;
        {
            Lockable::Lock guard(*this);
            m_busy = true;
        }
        try {
            (*task)();
        } catch (...) {
            LogHolder::Instance().Write("Thread::Run Exception hannened");
        }
        // The task is destroyed before TaskEnded, so its destructor has run by the time WaitIdle
        // returns for it.
        task.reset();
        // This exit skips TaskEnded and leaves m_pending above 0; m_ended releases the waiters
        // instead.
        if (!g_bRunning)
            break;
        TaskEnded();
    }
    // Nobody may wait for tasks that will never run.
    {
        Lockable::Lock guard(*this);
        m_ended = true;
        m_busy = false;
    }
    m_idle.signal();
}

} // namespace Tovask
