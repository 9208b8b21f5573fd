#pragma once
// history: the journaled passes of the journal folder, newest first. A pass
// whose commit was under way when its program ended ("pending") is decided by
// its database when that can be reached.
#include "cli/Options.h"

namespace cli {

// Exit status: 0 listed, 1 listed but some journal was unreadable or some
// pending pass could not be checked, 2 usage.
int runHistory(const CommandLine& line);

}  // namespace cli
