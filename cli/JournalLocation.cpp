/*
 * Decides where journals are kept and how a journal name given by the user is found. The folder is
 * --journal-dir, else "journal" beside the settings file, else one in the user's data folder.
 * Nothing is created here; the functions only work out paths and their wording.
 */
#include "cli/JournalLocation.h"

#include "cli/Messages.h"
#include "cli/PathBytes.h"
#include "platform/NativePath.h"
#include "platform/SystemError.h"
#include "platform/UserFolders.h"

namespace cli {
namespace {

// In the user's data folder.
constexpr const char* kProgramFolder = "update-selling-price";
constexpr const char* kJournalFolder = "journal";

std::filesystem::path dataHome()
{
    try {
        return platform::pathFromBytes(platform::userDataFolder());
    } catch (const platform::SystemError&) {
        // No home folder at all: the root's, as a shell would.
        return std::filesystem::path("/.local/share");
    }
}

// Purely textual, so the path need not exist: in /home/shop, "../j/./a" becomes /home/j/a. If the
// current folder cannot be had, the path is returned as given.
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
    // Made absolute first, as a bare "Update.ini" has no parent path to put the folder in.
    if (settingsFile) return madeAbsolute(*settingsFile).parent_path() / kJournalFolder;
    return dataHome() / kProgramFolder / kJournalFolder;
}

std::filesystem::path journalNamed(const std::filesystem::path& given,
                                   const std::optional<std::filesystem::path>& journalDir,
                                   const std::optional<std::filesystem::path>& settingsFile)
{
    if (given.has_parent_path()) return madeAbsolute(given);
    const std::filesystem::path inFolder = journalFolder(journalDir, settingsFile) / given;
    if (journalDir || settingsFile) return inFolder;
    std::error_code ec;
    // Without either option the current folder wins; the default folder is used only when the file
    // exists there and not here. If it is in neither, the path reported is the current folder's.
    return std::filesystem::exists(given, ec) || !std::filesystem::exists(inFolder, ec) ? madeAbsolute(given)
                                                                                         : inFolder;
}

std::string defaultJournalFolderText()
{
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    return std::string(platform::userDataFolderShown()) + separator + kProgramFolder + separator + kJournalFolder;
}

void tellJournalFolder(const std::optional<std::filesystem::path>& journalDir,
                       const std::optional<std::filesystem::path>& settingsFile)
{
    // Must test in the same order as journalFolder, or the reason would not match the folder.
    const char* why = journalDir     ? "--journal-dir"
                      : settingsFile ? "beside the --settings file"
                                     : "the default: no --journal-dir or --settings";
    tell("journal folder: " + shown(journalFolder(journalDir, settingsFile)) + " (" + why + ")");
}

}  // namespace cli
