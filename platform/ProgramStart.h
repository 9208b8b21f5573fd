#pragma once
// What the program is started with, and how it ends at once.
//
// Its arguments and environment come as bytes: on POSIX as given; on
// Windows from the system's UTF-16, in UTF-8 whatever the code page (the
// 8-bit argv a C runtime makes of them loses what the code page cannot
// show).
//
// Its standard streams carry its text as UTF-8 bytes, unchanged: on Windows
// no CR is added before LF (a console starts a new line at LF all the same),
// and a console is told to show UTF-8 while the program runs, its own code
// page put back when the program ends. On POSIX a standard stream it was
// started without is opened on /dev/null (before main, as it loads), so
// that no file it opens takes descriptor 0, 1 or 2.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program's name first, as argv.
std::vector<std::string> commandLineArguments(int argc, char** argv);

std::optional<std::string> environmentVariable(const char* name);

// First thing in main.
void useUtf8StandardStreams();

// Ends the program with `status` at once: no destructor or exit handler
// runs, in any thread; what stdout and stderr hold is written first.
[[noreturn]] void endProgramNow(int status);

} // namespace platform
