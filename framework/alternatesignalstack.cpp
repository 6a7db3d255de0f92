#include "framework/alternatesignalstack.h"

#include <algorithm>
#include <csignal>

#include <sys/mman.h>
#include <unistd.h>

namespace Tovask {

namespace {

// Room for the crash handler: its text buffers, the backtrace and the file copies.
constexpr std::size_t kStackSize = 64 * 1024;

} // namespace

AlternateSignalStack::AlternateSignalStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const long minimum = sysconf(_SC_SIGSTKSZ);
    std::size_t usable = std::max(kStackSize, minimum > 0 ? std::size_t(minimum) : 0);
    usable = (usable + page - 1) / page * page;
    // One inaccessible page below the stack: a handler that overruns it faults instead of
    // writing over other memory.
    m_size = usable + page;
    void* memory
        = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = usable;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, m_size);
        return;
    }
    m_pMemory = memory;
}

AlternateSignalStack::~AlternateSignalStack()
{
    if (!m_pMemory)
        return;
    stack_t off {};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(m_pMemory, m_size);
}

} // namespace Tovask
