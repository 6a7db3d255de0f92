#pragma once

#include <cstddef>

namespace Tovask {

// Gives the calling thread a signal stack of its own for as long as the object lives, so that a
// stack overflow on that thread still reaches the crash handler: the handler then runs on this
// stack instead of the exhausted one. A thread that has one already keeps it.
class AlternateSignalStack {
public:
    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

    // True when this object installed the thread's signal stack.
    bool Installed() const { return m_pMemory != nullptr; }

private:
    void* m_pMemory = nullptr;
    std::size_t m_size = 0;
};

} // namespace Tovask
