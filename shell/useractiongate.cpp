/*
 * Keeps the time of the latest action; pass() consumes it, fresh or not.
 */
#include "shell/useractiongate.h"

void UserActionGate::noteAction(Clock::time_point now)
{
    m_pending = now;
}

bool UserActionGate::pass(Clock::time_point now)
{
    const bool fresh = m_pending && now - *m_pending <= freshFor;
    m_pending.reset();
    return fresh;
}
