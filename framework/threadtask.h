#pragma once

#include <loki/Functor.h>

namespace Tovask {

// A task for a worker thread: a functor without arguments or result.
typedef Loki::Functor<void, Loki::NullType, Loki::ClassLevelLockable> ThreadFunctor;

// The record passed to ThreadCircuit::Write, which takes the task over (task becomes null).
struct _ThreadTask {
    _ThreadTask() = default;
    _ThreadTask(ThreadFunctor* work, int threadPriority)
        : task(work)
        , priority(threadPriority)
    {
    }
    ~_ThreadTask() { delete task; }
    _ThreadTask(const _ThreadTask&) = delete;
    _ThreadTask& operator=(const _ThreadTask&) = delete;

    ThreadFunctor* task = nullptr;
    // The operating-system priority to give the worker.
    int priority = 0;
};

} // namespace Tovask
