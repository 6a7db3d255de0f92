#pragma once

#include <cstdint>

#include "framework/data.h"

namespace Tovask {

// A command for DbCircuit::Write. key holds the key bytes; value the bytes to store, or the
// buffer that receives a record (command 3).
struct _DbRecord {
    enum Command : std::uint32_t {
        Put = 0, // insert or overwrite
        Delete = 1, // an absent key is no failure
        Replace = 2, // insert when absent, overwrite in place when present
        Get = 3, // value receives exactly the stored bytes
        Append = 4, // insert when absent, append to the stored bytes when present
        Sync = 6,
    };

    std::uint32_t command = Put;
    Data<unsigned char> key;
    Data<unsigned char> value;
};

} // namespace Tovask
