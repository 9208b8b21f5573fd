#include "platform/ThisProcess.h"

#include <filesystem>
#include <system_error>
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

std::string programFile()
{
    std::error_code failed;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : file.string();
}

} // namespace platform
