/*
 * Passes arguments and environment on as byte copies; the streams need no setup here.
 */
#include "platform/ProgramStart.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void useUtf8StandardStreams() {}

void endProgramNow(int status)
{
    // _Exit does not flush the stdio buffers, so both are written out first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace platform
