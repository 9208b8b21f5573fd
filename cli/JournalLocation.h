#pragma once
// Where the journals of the passes are kept:
//   --journal-dir DIR                     when given;
//   "journal" beside the --settings file  so the window and this program,
//                                          sharing Update.ini, share them too;
//   update-selling-price/journal in the user's data folder
//     ($XDG_DATA_HOME, ~/.local/share by default; on Windows %LOCALAPPDATA%).
#include <filesystem>
#include <optional>
#include <string>

namespace cli {

std::filesystem::path journalFolder(const std::optional<std::filesystem::path>& journalDir,
                                    const std::optional<std::filesystem::path>& settingsFile);

// Tells on stderr which folder that is and why, so that an operator who
// forgot --settings sees that the window's journals are not looked at:
//   "journal folder: /home/ho/.local/share/update-selling-price/journal (the default: no --journal-dir or --settings)"
void tellJournalFolder(const std::optional<std::filesystem::path>& journalDir,
                       const std::optional<std::filesystem::path>& settingsFile);
// The journal file revert JOURNAL names, made absolute (the revert's own
// journal goes beside it, and its neighbours tell whether it was reverted
// before). A bare name (no folder part), as history lists it, given with
// --journal-dir or --settings is that journal folder's, whatever the current
// folder holds; otherwise the file as named, or, when there is none, the
// default journal folder's file of that name.
std::filesystem::path journalNamed(const std::filesystem::path& given,
                                   const std::optional<std::filesystem::path>& journalDir,
                                   const std::optional<std::filesystem::path>& settingsFile);
// The last of them, as help shows it on this system:
// "$XDG_DATA_HOME/update-selling-price/journal", "%LOCALAPPDATA%\update-selling-price\journal".
std::string defaultJournalFolderText();

}  // namespace cli
