#pragma once

#include <ctime>
#include <string>

// A lock on distraction-free writing (the "小黑屋"): it holds until today's goal, a number of
// characters or a number of minutes is reached. It never holds the writer's work hostage: typing
// the phrase it shows releases it at once. It lives in memory only, so a restart ends it.
class GoalLock {
public:
    enum class Kind { DailyGoal, Characters, Minutes };

    // DailyGoal: amount is the goal and today the characters written today before the lock;
    // Characters: amount more characters; Minutes: amount minutes from start.
    GoalLock(Kind kind, long long amount, long long today, std::time_t start);

    Kind kind() const { return m_kind; }
    // written: net characters written since the lock began.
    bool reached(long long written, std::time_t now) const { return remaining(written, now) == 0; }
    // Characters (or, for Minutes, seconds) still to go; 0 once reached.
    long long remaining(long long written, std::time_t now) const;
    // The phrase that releases the lock, and whether a typed text is it (spaces around it
    // aside).
    static const char* ExitPhrase();
    static bool IsExitPhrase(const std::string& typedUtf8);

private:
    Kind m_kind;
    long long m_target;
    std::time_t m_start;
};
