/*
 * Keeps an interrupt from cutting a write short: once g_writing is set, the handler only records
 * the signal's number in g_signal, and before that it restores the default action and raises the
 * signal again.
 */
#include "app/velmora-story/interruption.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_writing = 0;

void OnSignal(int number)
{
    if (g_writing) {
        g_signal = number;
        return;
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

void Interruption::Install()
{
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool Interruption::Requested()
{
    return g_signal != 0;
}

int Interruption::ExitCode()
{
    // SIGINT is 2, which gives 130.
    return 128 + static_cast<int>(g_signal);
}

void Interruption::Writing()
{
    g_writing = 1;
}
