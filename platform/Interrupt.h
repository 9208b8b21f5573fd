#pragma once
// The operator's interrupt: Ctrl-C or Ctrl-Break at the console (Windows),
// SIGINT or SIGTERM (POSIX). The handler runs on a thread of its own, never
// inside a signal handler, so it may do what any code may, ending the
// program included. An interrupt the program was started to ignore (a
// background job of a script, nohup; on Windows, Ctrl-C turned off by
// whoever started it) stays ignored: whoever started it asked for that.
//
// POSIX: linking this in blocks both signals in every thread from the
// program's load, before main and before any library starts a thread of its
// own, so that whatever a library installs for them later (the database
// client does, at its first connection) never sees them; one thread of ours
// takes them (sigwait). A signal sent before handleInterrupts waits for it.
// Windows: SetConsoleCtrlHandler; closing the console window ends the
// program as before.
#include <functional>

namespace platform {

// From now on each interrupt calls `handler`; replaces an earlier handler.
// Throws SystemError when interrupts cannot be taken.
void handleInterrupts(std::function<void()> handler);

} // namespace platform
