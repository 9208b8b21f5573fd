#pragma once
// Ctrl-C (and SIGTERM, Ctrl-Break) belong to this program from its first
// instruction to its last, whatever the database client installs when it
// first connects (handlers of its own that shut every connection down): the
// platform layer hands them to one thread of ours (platform/Interrupt.h).
//
// The first one sets the stop flag and runs the command's action (which
// aborts what is waiting); the command then stops at its next step, with
// nothing changed that was not committed, and says so. A second one ends the
// program at once: the database rolls back what was not committed all the
// same.
#include <functional>

namespace cli {

// Starts the thread that takes the signals; first thing in main.
void takeInterrupts();
bool interrupted();

// Runs on the interrupt thread at the first interrupt, or at once (on the
// caller's thread) when it came already. A later call replaces it; {}
// removes it.
void whenInterrupted(std::function<void()> action);

// whenInterrupted(action) for as long as it lives.
class OnInterrupt {
public:
    explicit OnInterrupt(std::function<void()> action) { whenInterrupted(std::move(action)); }
    ~OnInterrupt() { whenInterrupted({}); }
    OnInterrupt(const OnInterrupt&) = delete;
    OnInterrupt& operator=(const OnInterrupt&) = delete;
};

}  // namespace cli
