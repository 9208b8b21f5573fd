#pragma once
#include <string>

#include "cli/Options.h"

namespace cli {

// What --help prints: every command, option and exit status; for one
// command (`preview --help`, `help preview`) its usage, what it does, the
// options it takes and the exit statuses.
std::string helpText(Command command = Command::None);
// What --version prints: "update-selling-price 1.0.0".
std::string versionText();

}  // namespace cli
