#pragma once

namespace Tovask {

// From now on every thread the process starts (the framework's, Qt's, the HTML engine's, the
// standard library's: all go through pthread_create) gets an alternate signal stack for its
// lifetime, so a stack overflow on any of them still writes a crash dump. Threads started
// before the call are not changed.
void EnableThreadSignalStacks();

} // namespace Tovask
