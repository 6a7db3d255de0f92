#pragma once

#include <csignal>
#include <string>

namespace Tovask {

// Writes one dump file per crash: on SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
// std::terminate. The file, named "<outputpath>dump_<dumpname>_Y_M_D_h_m_s.dmp" after the local
// time of the crash, holds the signal, the faulting address and instruction, the crashing thread
// and its name, a backtrace and the memory map. A thread that crashes while another one writes
// the dump waits for it. Then the process ends with the signal's usual status. A stack overflow
// is caught on every thread: each runs the handler on an alternate stack of its own.
class CrashDumpFilter {
public:
    // Reads "/config/system/dumpname" and "/config/system/outputpath" and installs the
    // handlers. The names are fixed here, so the handlers need no lock and no allocation.
    static void Install();

private:
    static void OnSignal(int signal, siginfo_t* info, void* context);
    static void OnTerminate();
};

} // namespace Tovask
