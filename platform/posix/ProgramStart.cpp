#include "platform/ProgramStart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// A standard stream the program was started without is opened on /dev/null:
// else the next file opened takes its number, and the program reads that
// file as its input or writes its output into it.
void openMissingStandardStreams()
{
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, as the lower ones are open.
        const int fd = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (fd > stream) {
            ::dup2(fd, stream);
            ::close(fd);
        }
    }
}

// Before any library's initializer can open a file.
extern "C" void openStandardStreamsAtLoad(int, char**, char**) { openMissingStandardStreams(); }
__attribute__((section(".preinit_array"), used)) void (*const openAtLoad)(int, char**, char**) =
    openStandardStreamsAtLoad;

} // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void useUtf8StandardStreams() { openMissingStandardStreams(); }

void endProgramNow(int status)
{
    // _Exit does not flush the stdio buffers, so both are written out first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace platform
