#pragma once

// The limit of a check that something happens promptly (a wait that is woken, a device that
// stops its threads). It sits far above what the slowest loaded machine takes (ctest -j beside
// other builds) and far below what the fault it catches costs: a lost wake-up falls back to an
// hour's wait in the framework, and the tests' own waits are kLongWaitSeconds.
constexpr double kPromptSeconds = 10.0;

// A wait that must be cut short by the code under test; running its full length is the fault.
constexpr int kLongWaitSeconds = 30;
