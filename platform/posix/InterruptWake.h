#pragma once
// What an interrupt leaves for those who wait for the operator's typing
// (Terminal.cpp): kept apart from Interrupt.cpp, whose signal blocking at
// load a program gets only when it takes interrupts itself.
#include <atomic>

namespace platform::posix {

// Set once an interrupt's handler has run.
extern std::atomic<bool> interruptCame;
// Readable from then on; -1 until interrupts are taken.
extern std::atomic<int> interruptWake;

} // namespace platform::posix
