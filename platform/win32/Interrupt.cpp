#include "platform/Interrupt.h"

#include <mutex>

#include <windows.h>

#include "Wide.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

std::mutex handlerLock;
std::function<InterruptAnswer()> currentHandler;

// Windows calls this on a thread it starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    std::function<InterruptAnswer()> handler;
    {
        std::lock_guard held(handlerLock);
        handler = currentHandler;
    }
    // FALSE hands the event on to the default, which ends the program.
    return handler && handler() == InterruptAnswer::GoOn;
}

} // namespace

void handleInterrupts(std::function<InterruptAnswer()> handler)
{
    std::lock_guard held(handlerLock);
    const bool first = !currentHandler;
    currentHandler = std::move(handler);
    if (!first) return;
    // A program started in a new process group ignores Ctrl-C until it asks
    // for it again.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    if (!::SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        currentHandler = nullptr;
        throw SystemError(win32::systemReason(::GetLastError()));
    }
}

} // namespace platform
