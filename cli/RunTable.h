#pragma once
// The table at the end of a run of many stores (apply, revert --run): a line
// per store, then the totals, so a run is judged at a glance:
//   STORE  CHANGED  SECONDS  OUTCOME
//   North    1,234      4.2  applied, journal pass-....csv
//   South        -      0.3  failed: connection failed: ...
//   total    1,234      4.5  1 applied, 0 skipped, 1 failed; 1,234 prices changed
// with ", 2 stopped" and ", 3 not started" after "failed" when Ctrl-C stopped
// stores or came before their turn.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/RunReport.h"

namespace cli {

struct RunWords {
    const char* done;     // what a store that went ahead did: "applied", "reverted"
    const char* changed;  // what happened to its prices: "changed", "put back"
};

// `seconds`: the whole run's, from its start to its end.
void printRunTable(std::FILE* out, const std::vector<std::string>& stores, const std::vector<StoreOutcome>& outcomes,
                   double seconds, const RunWords& words);

}  // namespace cli
