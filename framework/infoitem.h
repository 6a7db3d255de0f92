#pragma once

#include <string>

#include "framework/data.h"

namespace Tovask {

// One entry of a circuit's information table: a text and some bytes.
struct _InfoItem {
    std::string text;
    Data<unsigned char> bytes;
};

} // namespace Tovask
