#pragma once
// The repeat guard's findings as apply and preview both say them.
#include <string>

#include "journal/RepeatGuard.h"

namespace cli {

// Why apply leaves a store alone after this finding: "already applied on
// 14.12.2026 21:03 (1,234 prices), journal pass-....csv", "this change is
// being made right now, ...", or a mixed database.
std::string guardReason(const journal::GuardFinding& finding);

// The reason when apply (with --again or not) would leave the store alone;
// empty when it would go ahead.
std::string skipReason(const journal::GuardFinding& finding, bool again);

// Journals the database contradicts, each as "; <what it found>: applying".
std::string applyingNotes(const journal::GuardFinding& finding);

}  // namespace cli
