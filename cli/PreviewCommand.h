#pragma once
// preview: the pass exactly as apply would run it, on every store, with every
// price written and then rolled back, so the prices shown are the ones the
// engine would store. Nothing is changed and no journal is written.
#include "cli/Options.h"

namespace cli {

// Exit status: 0 every store previewed, 1 some store failed, 2 usage.
int runPreview(const CommandLine& line);

}  // namespace cli
