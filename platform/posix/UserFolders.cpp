#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "platform/SystemError.h"

namespace platform {
namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The strings of entry lie in buffer, so the folder must be copied out before returning.
    // Errors come as the return value, not in errno; zero with found still null means no such
    // user.
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
    throw SystemError(error ? std::strerror(error) : "the user has no home folder");
}

// The variable when it is absolute (a relative one is to be ignored, as the
// XDG base directories say), else `fallback` in the home folder.
std::string xdgFolder(const char* variable, const char* fallback)
{
    if (const char* set = std::getenv(variable); set && *set == '/') return set;
    std::string home = homeFolder();
    if (home.back() != '/') home += '/';
    return home + fallback;
}

} // namespace

std::string userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

const char* userDataFolderShown() { return "$XDG_DATA_HOME"; }

} // namespace platform
