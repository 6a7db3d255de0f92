#pragma once

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include <loki/Threads.h>

namespace Tovask {

// Holder of one process-wide object, created on first access under a class-level lock.
// DestroyedAtExit: the object is deleted at process exit (in the reverse order of creation of
// such objects) and an access after that throws "Dead Reference Detected" once; the next access
// creates a new object. Otherwise the object lives until Destroy() and a later access simply
// creates a new one.
template <class T, bool DestroyedAtExit> class SingletonHolder {
public:
    static T& Instance()
    {
        T* object = s_instance.load(std::memory_order_acquire);
        if (object)
            return *object;
        typename Lockable::Lock guard;
        object = s_instance.load(std::memory_order_relaxed);
        if (object)
            return *object;
        if (DestroyedAtExit && s_destroyed) {
            s_destroyed = false;
            throw std::logic_error("Dead Reference Detected");
        }
        object = new T;
        s_instance.store(object, std::memory_order_release);
        if (DestroyedAtExit && !s_exitRegistered) {
            s_exitRegistered = true;
            std::atexit(&DestroyAtExit);
        }
        return *object;
    }

    // Deletes the object (if any) and clears the holder.
    static void Destroy()
    {
        typename Lockable::Lock guard;
        T* object = s_instance.exchange(nullptr, std::memory_order_acq_rel);
        if (!object)
            return;
        s_destroyed = DestroyedAtExit;
        delete object;
    }

    static bool Exists() { return s_instance.load(std::memory_order_acquire) != nullptr; }

private:
    typedef Loki::ClassLevelLockable<SingletonHolder, Loki::Mutex> Lockable;

    static void DestroyAtExit() { Destroy(); }

    static std::atomic<T*> s_instance;
    static bool s_destroyed;
    static bool s_exitRegistered;
};

template <class T, bool D> std::atomic<T*> SingletonHolder<T, D>::s_instance { nullptr };
template <class T, bool D> bool SingletonHolder<T, D>::s_destroyed = false;
template <class T, bool D> bool SingletonHolder<T, D>::s_exitRegistered = false;

} // namespace Tovask
