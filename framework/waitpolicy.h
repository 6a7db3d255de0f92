#pragma once

#include <ace/Event.h>
#include <ace/Time_Value.h>

namespace Tovask {

// The wait part of a Queue: one auto-reset event, not signalled at construction.
class WaitPolicy {
public:
    WaitPolicy()
        : m_event(0, 0, USYNC_THREAD)
    {
        m_event.reset();
    }

protected:
    // Waits at most the relative time-out; a null time-out does not wait.
    void WaitFor(const ACE_Time_Value* timeout)
    {
        if (timeout)
            m_event.wait(timeout, 0);
    }
    void SignalEvent() { m_event.signal(); }
    void ResetEvent() { m_event.reset(); }

private:
    ACE_Event m_event;
};

} // namespace Tovask
