#pragma once

#include <atomic>

namespace Tovask {

// Raised by AppFramework::InitSystem and cleared by FiniSystem; the background loops of the
// devices leave when they find it cleared.
extern std::atomic<unsigned char> g_bRunning;

} // namespace Tovask
