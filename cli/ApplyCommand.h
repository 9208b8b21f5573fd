#pragma once
// apply: the window's pass on each named store, with its journal and its
// guard against applying the same change twice; up to --jobs stores at once.
// A store that fails keeps every price it had and never stops the others.
#include "cli/Options.h"

namespace cli {

// Exit status: 0 every store applied, 1 some store failed (or the operator
// said no), 4 none failed but some already had the change, 2 usage.
int runApply(const CommandLine& line);

}  // namespace cli
