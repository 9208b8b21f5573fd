#pragma once
// Where the window keeps "Update.ini" and, beside it, its journal folder.
// Beside the program file, as it always has, when Update.ini is already there
// or the program's folder can be written; only a program installed where its
// user cannot write (/usr/bin, Program Files) keeps them in the user's own
// settings folder instead, so that saving and the journals still work there:
//   POSIX:   $XDG_CONFIG_HOME/update-selling-price (~/.config/update-selling-price)
//   Windows: %LOCALAPPDATA%\update-selling-price
// That folder is made on the first save (Settings::write). Paths are bytes.
#include <string>

namespace settings {

inline constexpr const char* userSettingsFolderName = "update-selling-price";

// The folder to hand the window for `programFolder`: that folder itself, as
// given, or the user's settings folder. Beside the program also when the
// system knows no user folder (the save then reports the program's folder).
std::string windowSettingsFolder(const std::string& programFolder);

// Makes the folder of `settingsFile` (and those above it) when that folder is
// the user's settings folder and missing. Any other folder is left as it is:
// a settings file elsewhere in a missing folder fails to be written.
void makeUserSettingsFolderFor(const std::string& settingsFile);

} // namespace settings
