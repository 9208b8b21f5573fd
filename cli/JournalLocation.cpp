#include "cli/JournalLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace cli {
namespace {

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path dataHome()
{
    // A relative XDG_DATA_HOME is to be ignored, as the XDG base directories say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
    return homeFolder() / ".local" / "share";
}

std::filesystem::path madeAbsolute(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path made = std::filesystem::absolute(path, ec);
    return ec ? path : made.lexically_normal();
}

}  // namespace

std::filesystem::path journalFolder(const std::optional<std::filesystem::path>& journalDir,
                                    const std::optional<std::filesystem::path>& settingsFile)
{
    if (journalDir) return madeAbsolute(*journalDir);
    if (settingsFile) return madeAbsolute(*settingsFile).parent_path() / "journal";
    return dataHome() / "update-selling-price" / "journal";
}

}  // namespace cli
