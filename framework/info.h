#pragma once

#include "framework/keyval.h"

namespace Tovask {

// The information table of a circuit: a KeyVal under another name.
template <class Key, class Value,
    template <class, class> class ThreadingModel = Loki::ObjectLevelLockable>
class Info : public KeyVal<Key, Value, ThreadingModel> {
};

} // namespace Tovask
