#pragma once
// Where a program keeps the data and the settings of the user who runs it,
// as bytes:
//   data:     POSIX $XDG_DATA_HOME when it is absolute, else ~/.local/share;
//   settings: POSIX $XDG_CONFIG_HOME when it is absolute, else ~/.config;
//   both on Windows: the user's local application data (FOLDERID_LocalAppData).
#include <string>

namespace platform {

// Throws SystemError when the system knows no such folder.
std::string userDataFolder();
std::string userConfigFolder();

// The folder as the user's shell names it, for help texts:
// "$XDG_DATA_HOME" (POSIX), "%LOCALAPPDATA%" (Windows).
const char* userDataFolderShown();

} // namespace platform
