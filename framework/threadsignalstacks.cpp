#include "framework/threadsignalstacks.h"

#include <atomic>
#include <cerrno>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

#include "framework/alternatesignalstack.h"

// The program's own pthread_create comes before the C library's for every caller in the process,
// the shared libraries included (the linker exports it because they use it). It hands each new
// thread a start routine that first gives the thread its signal stack.

namespace {

std::atomic<bool> g_signalStacks { false };

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFunction SystemCreate()
{
    static const CreateFunction create
        = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return create;
}

struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* StartWithSignalStack(void* opaque)
{
    const ThreadStart start = *static_cast<ThreadStart*>(opaque);
    delete static_cast<ThreadStart*>(opaque);
    // Freed when the routine returns or the thread exits (pthread_exit unwinds this frame).
    Tovask::AlternateSignalStack stack;
    return start.routine(start.argument);
}

} // namespace

extern "C" int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    const CreateFunction create = SystemCreate();
    if (!create)
        return EAGAIN;
    if (!g_signalStacks.load(std::memory_order_relaxed))
        return create(thread, attributes, routine, argument);
    auto* start = new (std::nothrow) ThreadStart { routine, argument };
    if (!start)
        return create(thread, attributes, routine, argument);
    const int result = create(thread, attributes, &StartWithSignalStack, start);
    if (result != 0)
        delete start;
    return result;
}

namespace Tovask {

void EnableThreadSignalStacks()
{
    SystemCreate();
    g_signalStacks = true;
}

} // namespace Tovask
