/*
 * Defines the shared run flag, zero before any dynamic initialisation runs.
 */
#include "framework/running.h"

namespace Tovask {

std::atomic<unsigned char> g_bRunning { 0 };

} // namespace Tovask
