#pragma once
// The operator's interrupt: Ctrl-C or Ctrl-Break at the console (Windows),
// SIGINT or SIGTERM (POSIX). The handler runs on a thread of its own, never
// inside a signal handler, so it may do what any code may; it answers whether
// the program goes on or ends at once, as the interrupt would have ended it.
//
// Windows: SetConsoleCtrlHandler (Ctrl-C and Ctrl-Break; closing the console
// window ends the program as before). POSIX: not here yet; the command line
// handles its signals itself (cli/Interrupt.cpp) until it moves behind this.
#include <functional>

namespace platform {

enum class InterruptAnswer { GoOn, EndProgram };

// From now on each interrupt calls `handler`; replaces an earlier handler.
void handleInterrupts(std::function<InterruptAnswer()> handler);

} // namespace platform
