/*
 * Keeps heap-allocated values by key and deletes them when they are replaced, removed or left over
 * at destruction. Set, Get, Remove, Count and Keys each hold the object's lock only while they
 * touch the map, so a sequence of calls is not atomic.
 */
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "framework/base.h"

namespace Tovask {

// An ordered map that owns its values, guarded by its own lock.
template <class Key, class Value,
    template <class, class> class ThreadingModel = Loki::ObjectLevelLockable>
class KeyVal : public Base<_NoCountPolicy, Loki::SingleThreaded>,
               public ThreadingModel<KeyVal<Key, Value, ThreadingModel>, Loki::Mutex> {
public:
    typedef ThreadingModel<KeyVal<Key, Value, ThreadingModel>, Loki::Mutex> Lockable;

    KeyVal() = default;

    ~KeyVal() override
    {
        // Takes no lock: no other thread may still be using the map.
        for (auto& entry : m_map)
            delete entry.second;
    }

    // Stores value under key, destroying a value stored there before. 3 for a null value.
    int Set(const Key& key, Value* value)
    {
        // Null is never stored, so a null from Get means that the key is absent.
        if (!value)
            return 3;
        Value* replaced = nullptr;
        {
            typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
            auto it = m_map.find(key);
            if (it == m_map.end()) {
                m_map.emplace(key, value);
            } else if (it->second != value) {
                // Reached only for a different pointer; storing the same one again must not delete
                // it.
                replaced = it->second;
                it->second = value;
            }
        }
        // Deleted after the lock is released, so the value's destructor may use this map.
        delete replaced;
        return 0;
    }

    // The stored value (the map keeps ownership) or null.
    Value* Get(const Key& key) const
    {
        typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
        auto it = m_map.find(key);
        // The pointer outlives the lock, but not a later Set or Remove that destroys the value.
        return it == m_map.end() ? nullptr : it->second;
    }

    int Remove(const Key& key)
    {
        Value* removed = nullptr;
        {
            typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
            auto it = m_map.find(key);
            if (it == m_map.end())
                return 0;
            removed = it->second;
            m_map.erase(it);
        }
        delete removed;
        return 0;
    }

    std::size_t Count() const
    {
        typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
        return m_map.size();
    }

    std::vector<Key> Keys() const
    {
        typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
        // A snapshot in ascending key order; a key may be gone by the time it is used.
        std::vector<Key> keys;
        keys.reserve(m_map.size());
        for (const auto& entry : m_map)
            keys.push_back(entry.first);
        return keys;
    }

protected:
    std::map<Key, Value*> m_map;
};

} // namespace Tovask
