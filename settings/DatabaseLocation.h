#pragma once
// The back-office database is always the file VURADEZ.GDB inside the folder
// the operator names. The folder text is joined as it stands: a trailing
// separator gives a doubled one, which the file system reads as one.
//   databaseFileIn("/srv/db")  -> "/srv/db/VURADEZ.GDB"
//   databaseFileIn("/srv/db/") -> "/srv/db//VURADEZ.GDB"
#include <filesystem>
#include <string>

namespace settings {

inline constexpr const char* databaseFileName = "VURADEZ.GDB";

inline std::string databaseFileIn(const std::string& folder)
{
    return folder + char(std::filesystem::path::preferred_separator) + databaseFileName;
}

} // namespace settings
