#pragma once
// Texts derived from the program itself.
#include <string>

namespace window {

// The folder and everything from the name's first "." are dropped, and every
// letter after the first goes to lower case (the boxes' caption):
//   "/opt/vorn/Update_TaxRate_SPrice_Vorn"     -> "Update_taxrate_sprice_vorn"
//   "C:\\Vorn\\Update_TaxRate_SPrice_Vorn.exe" -> "Update_taxrate_sprice_vorn"
std::string programTitle(const std::string& programFilePath);

// How a failure that ended a handler is worded: a "." is added when the last
// character sorts after "." (so a message ending in "!" or "." keeps its own).
//   "Unable to write to /x/Update.ini" -> "Unable to write to /x/Update.ini."
//   "Invalid floating point operation" -> "Invalid floating point operation."
std::string failureText(const std::string& message);

} // namespace window
