#include "settings/SettingsFolder.h"

#include "platform/File.h"
#include "platform/NativePath.h"
#include "platform/RandomName.h"
#include "platform/SystemError.h"
#include "platform/UserFolders.h"
#include "settings/Settings.h"

#include <filesystem>
#include <optional>

namespace settings {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> userSettingsFolder()
{
    try {
        return platform::pathFromBytes(platform::userConfigFolder()) / userSettingsFolderName;
    } catch (const platform::SystemError&) {
        return std::nullopt;
    }
}

// Whether a file can be made in `folder`: tried, not asked, since access()
// says yes to root for a folder no one may write, such as one on a read-only
// disk or in /proc.
bool canCreateFileIn(const fs::path& folder)
{
    const std::string probe = platform::bytesOfPath(folder / (".Update.ini-" + platform::randomName(8)));
    try {
        std::optional<platform::File> made = platform::File::createNew(probe);
        if (!made) return true;  // that very name is taken: someone made files there
        made->close();
        platform::removeFile(probe);
        return true;
    } catch (const platform::SystemError&) {
        return false;
    }
}

} // namespace

std::string windowSettingsFolder(const std::string& programFolder)
{
    const fs::path folder = platform::pathFromBytes(programFolder);
    std::error_code ec;
    // Anything of that name (a link, even a broken one) is the operator's.
    if (fs::exists(fs::symlink_status(folder / settingsFileName, ec))) return programFolder;
    if (canCreateFileIn(folder)) return programFolder;
    const std::optional<fs::path> own = userSettingsFolder();
    return own ? platform::bytesOfPath(*own) : programFolder;
}

void makeUserSettingsFolderFor(const std::string& settingsFile)
{
    const fs::path folder = platform::pathFromBytes(settingsFile).parent_path();
    const std::optional<fs::path> own = userSettingsFolder();
    if (!own || folder.lexically_normal() != own->lexically_normal()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);  // a failure shows as the write's own
}

} // namespace settings
