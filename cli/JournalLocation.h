#pragma once
// Where the journals of the passes are kept:
//   --journal-dir DIR                     when given;
//   "journal" beside the --settings file  so the window and this program,
//                                          sharing Update.ini, share them too;
//   update-selling-price/journal in the user's data folder
//     ($XDG_DATA_HOME, ~/.local/share by default; on Windows %LOCALAPPDATA%).
#include <filesystem>
#include <optional>

namespace cli {

std::filesystem::path journalFolder(const std::optional<std::filesystem::path>& journalDir,
                                    const std::optional<std::filesystem::path>& settingsFile);

}  // namespace cli
