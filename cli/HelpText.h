#pragma once
#include <string>

namespace cli {

// What --help prints: every command, option and exit status.
std::string helpText();
// What --version prints: "update-selling-price 1.0.0".
std::string versionText();

}  // namespace cli
