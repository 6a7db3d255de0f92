#pragma once

#include <loki/SmallObj.h>
#include <loki/Threads.h>

namespace Tovask {

// Count policy of objects that keep no reference count.
struct _NoCountPolicy { };

// Count policy with one int count; the count is guarded by the object's own lock (see Base).
class _ReferenceCountPolicy {
protected:
    int m_refCount = 0;
};

// One process-wide small-object pool for every framework object; larger objects go to the heap.
typedef Loki::SmallObject<Loki::ClassLevelLockable, 4096, 256, 4,
    Loki::LongevityLifetime::DieAsSmallObjectParent, Loki::Mutex>
    FrameworkSmallObject;

// Root of every framework object: small-object allocation, a threading model instantiated on
// itself, and a count policy.
template <class CountPolicy, template <class, class> class ThreadingModel>
class Base : public FrameworkSmallObject,
             public ThreadingModel<Base<CountPolicy, ThreadingModel>, Loki::Mutex>,
             public CountPolicy {
public:
    typedef ThreadingModel<Base<CountPolicy, ThreadingModel>, Loki::Mutex> BaseLockable;

    ~Base() override = default;

    // Only for _ReferenceCountPolicy.
    int AddReference()
    {
        typename BaseLockable::Lock guard(static_cast<const BaseLockable&>(*this));
        return ++this->m_refCount;
    }

    int ReleaseReference()
    {
        typename BaseLockable::Lock guard(static_cast<const BaseLockable&>(*this));
        return --this->m_refCount;
    }

    int ReferenceCount() const
    {
        typename BaseLockable::Lock guard(static_cast<const BaseLockable&>(*this));
        return this->m_refCount;
    }

protected:
    Base() = default;
};

} // namespace Tovask
