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
// The last of them, as help shows it on this system:
// "$XDG_DATA_HOME/update-selling-price/journal", "%LOCALAPPDATA%\update-selling-price\journal".
std::string defaultJournalFolderText();

}  // namespace cli
