/*
 * Turns the first interrupt into a flag and one replaceable action, and a second into the
 * immediate end of the program. onInterrupt sets the flag before it takes the mutex, and
 * whenInterrupted stores its action before it reads the flag, so an interrupt that arrives in
 * between cannot be missed by both.
 */
#include "cli/Interrupt.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "cli/ExitStatus.h"
#include "platform/Interrupt.h"
#include "platform/ProgramStart.h"

namespace cli {
namespace {

std::atomic<bool> stopAsked{false};
std::mutex actionMutex;
std::function<void()> action;

[[noreturn]] void endAtOnce()
{
    std::fputs("\nupdate-selling-price: interrupted again: ending now; "
               "what was not committed is rolled back by the database\n",
               stderr);
    platform::endProgramNow(kInterrupted);
}

void onInterrupt()
{
    if (stopAsked.exchange(true)) endAtOnce();
    // Held while the action runs: removing an action from another thread waits until it has
    // finished, so what it refers to may be destroyed afterwards. An action run from here must not
    // call whenInterrupted, which takes the same mutex.
    std::lock_guard lock(actionMutex);
    if (action) action();
}

}  // namespace

void takeInterrupts() { platform::handleInterrupts(onInterrupt); }

bool interrupted() { return stopAsked.load(); }

// If the interrupt comes during this call, both threads may run the new action, so an action must
// bear being run twice.
void whenInterrupted(std::function<void()> newAction)
{
    std::unique_lock lock(actionMutex);
    action = std::move(newAction);
    if (!interrupted() || !action) return;
    // Came already: the interrupt thread has run (or is about to run) the old one.
    const std::function<void()> now = action;
    lock.unlock();
    now();
}

}  // namespace cli
