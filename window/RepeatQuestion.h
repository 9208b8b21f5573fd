#pragma once
// The question the window asks before it makes a change that the journal
// shows was made already (committed and not reverted), for example:
//   These prices were already changed from 6% to 7% for tax code 1 on
//   14.12.2026 21:03 (1,234 prices). Change them again?
#include <cstdint>
#include <string>

#include "journal/Journal.h"
#include "journal/RepeatGuard.h"
#include "update/CountText.h"

namespace window {

std::string repeatQuestion(const journal::JournalInfo& applied);

// The journal says the change was made, but the database shows it on some
// prices only:
//   These prices were changed from 6% to 7% for tax code 1 on 14.12.2026 21:03
//   (1,234 prices), but the database holds the new prices on 100 and the old
//   prices on 156 of 256 prices looked at. Change them again?
std::string mixedQuestion(const journal::GuardFinding& finding);

// Another program makes (or reverts) the same change right now:
//   These prices are being changed from 6% to 7% for tax code 1 right now,
//   since 14.12.2026 21:03, by update-selling-price apply (process 4242 on
//   backoffice1). Nothing was changed.
std::string runningMessage(const journal::JournalInfo& running);

// A journal the database contradicts, before the pass goes ahead:
//   The journal of 14.12.2026 21:03 (pass-....csv) says applied, but the
//   database holds the old prices: applying.
std::string applyingMessage(const std::string& note);

// A journal of the folder cannot be read, so a repeat cannot be ruled out:
//   Cannot tell whether this change was made: pass-....csv cannot be read
//   (...); move or mend it. Nothing was changed.
std::string unreadableMessage(const journal::GuardFinding& finding);

// The command line writes counts the same way.
using update::withThousands;

} // namespace window
