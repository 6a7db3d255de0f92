#pragma once

#include <chrono>
#include <optional>

// Lets one thing happen per user action: a click or key on a page, or an address the user went
// to, allows the next download prompt of that page, once, while the action is recent. Whatever a
// page starts on its own finds the gate shut.
class UserActionGate {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough for a slow server to answer the click, short enough that a page cannot keep an
    // old click for later.
    static constexpr std::chrono::seconds freshFor { 20 };

    void noteAction(Clock::time_point now = Clock::now());
    // True once per noted action, while it is fresh; shuts the gate.
    bool pass(Clock::time_point now = Clock::now());

private:
    std::optional<Clock::time_point> m_pending;
};
