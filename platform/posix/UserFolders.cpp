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
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
    throw SystemError(error ? std::strerror(error) : "the user has no home folder");
}

} // namespace

std::string userDataFolder()
{
    // A relative XDG_DATA_HOME is to be ignored, as the XDG base directories say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
    std::string home = homeFolder();
    if (home.back() != '/') home += '/';
    return home + ".local/share";
}

const char* userDataFolderShown() { return "$XDG_DATA_HOME"; }

} // namespace platform
