#pragma once
// What an interrupt leaves for those who wait for the operator's typing
// (Terminal.cpp).
#include <atomic>

#include <windows.h>

namespace platform::win32 {

// Set once an interrupt's handler has run.
extern std::atomic<bool> interruptCame;
// Signalled from then on; null until interrupts are taken.
extern std::atomic<HANDLE> interruptWake;

} // namespace platform::win32
