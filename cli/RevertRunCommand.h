#pragma once
// revert --run RUN: takes a whole run back. Every journal of that run (RUN is
// its id, or the --report file it wrote) that is still in effect is reverted
// as revert JOURNAL reverts one: each store in one transaction, rows changed
// since left alone and listed, every store failing alone, up to --jobs at a
// time. The revert is a run of its own, with its own id, table and report.
#include "cli/Options.h"

namespace cli {

// Exit status: 0 every store restored, 3 some rows left alone, 4 a store's
// prices were all back already or another program was reverting it, 1 a store failed or was refused (the others
// went ahead), or the run has nothing left to revert; 2 usage; 130 Ctrl-C.
int runRevertRun(const CommandLine& line);

}  // namespace cli
