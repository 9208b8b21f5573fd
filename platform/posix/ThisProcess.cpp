/*
 * Asks the system for the host name, empty on failure, and the process id.
 */
#include "platform/ThisProcess.h"

#include <unistd.h>

namespace platform {

std::string hostName()
{
    char name[256] = {};
    // The last byte is held back and stays zero, so the name is always terminated.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::int64_t processId() { return ::getpid(); }

} // namespace platform
