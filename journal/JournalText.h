#pragma once
// A journal and its revert in words, as the command line and the window both
// say them.
#include <cstdint>
#include <string>

#include "journal/Journal.h"
#include "journal/Revert.h"

namespace journal {

// The change a journal records: a pass as RateChange::describe() says it
// ("6% -> 7%, tax code 1"), a revert as "revert of pass-....csv".
std::string describeChange(const JournalInfo& journal);

// The question before a revert: "Put back 1,234 prices of /srv/store/VURADEZ.GDB
// that pass-....csv (6% -> 7%, tax code 1, 14.12.2026 21:03) changed?"
std::string revertQuestion(const JournalInfo& revertable);

// What a revert did: "restored 1,234 prices; 2 prices already held their old
// value; journal /srv/journal/revert-....csv", or why nothing was put back.
std::string revertOutcomeText(const RevertResult& result);

// "3 rows were changed since the pass and left as they are now (the first
// 1,000 listed):"; empty when none was.
std::string leftAloneText(const RevertResult& result);

}  // namespace journal
