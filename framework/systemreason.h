#pragma once

#include <string>

namespace Tovask {

// What the system said, in the Chinese words the user reads: the reason of a failed file or
// network call (an errno value), or of a Berkeley DB call (its result). The number follows in
// brackets, so that a log or a support request still names it exactly.
std::string SystemReason(int error);

} // namespace Tovask
