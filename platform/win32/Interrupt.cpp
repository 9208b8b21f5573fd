/*
 * Catches Ctrl+C and Ctrl+Break: the callback runs the current handler, then sets a flag and
 * signals an event for those who wait. handleInterrupts registers that callback once, and later
 * calls only swap the handler.
 */
#include "platform/Interrupt.h"

#include <mutex>

#include "InterruptWake.h"
#include "Wide.h"
#include "platform/SystemError.h"

namespace platform {
namespace win32 {

std::atomic<bool> interruptCame{false};
std::atomic<HANDLE> interruptWake{nullptr};

} // namespace win32

namespace {

// Guards the two variables below, as the callback runs on a thread of its own.
std::mutex handlerLock;
std::function<void()> currentHandler;
bool registered = false;

// Windows calls this on a thread it starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // the default ends the program
    std::function<void()> handler;
    {
        std::lock_guard held(handlerLock);
        // Copied so that it runs without the lock; a handler that calls handleInterrupts would
        // otherwise deadlock.
        handler = currentHandler;
    }
    if (handler) handler();
    // Set before the event, so a woken waiter finds it true.
    win32::interruptCame = true;
    if (const HANDLE wake = win32::interruptWake) ::SetEvent(wake);
    return TRUE;
}

} // namespace

void handleInterrupts(std::function<void()> handler)
{
    std::lock_guard held(handlerLock);
    currentHandler = std::move(handler);
    if (registered) return;
    // Manual reset: once signalled, it stays so for every waiter.
    if (!win32::interruptWake) win32::interruptWake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!::SetConsoleCtrlHandler(onConsoleEvent, TRUE)) throw SystemError(win32::systemReason(::GetLastError()));
    registered = true;
}

} // namespace platform
