/*
 * Turns each kind of goal into one fixed target at construction, from which the remaining amount
 * is worked out on demand, and compares typed text with the release phrase.
 */
#include "panel/core/goallock.h"

#include <algorithm>

GoalLock::GoalLock(Kind kind, long long amount, long long today, std::time_t start)
    : m_kind(kind)
    , m_target(kind == Kind::DailyGoal ? amount - today : amount)
    , m_start(start)
{
}

long long GoalLock::remaining(long long written, std::time_t now) const
{
    if (m_kind == Kind::Minutes)
        return std::max(0LL, m_target * 60 - static_cast<long long>(now - m_start));
    return std::max(0LL, m_target - written);
}

const char* GoalLock::ExitPhrase()
{
    return "我选择现在离开小黑屋";
}

bool GoalLock::IsExitPhrase(const std::string& typedUtf8)
{
    const std::size_t first = typedUtf8.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const std::size_t last = typedUtf8.find_last_not_of(" \t");
    return typedUtf8.substr(first, last - first + 1) == ExitPhrase();
}
