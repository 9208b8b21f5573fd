#pragma once
// revert JOURNAL: puts back, exactly, the prices a journaled pass replaced, on
// the database the journal names. Rows changed since the pass are left alone
// and listed.
#include "cli/Options.h"

namespace cli {

// Exit status: 0 every row restored, 3 restored but some rows left alone,
// 1 failed or refused (nothing changed), 2 usage.
int runRevert(const CommandLine& line);

}  // namespace cli
