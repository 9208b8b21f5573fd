#pragma once
// The question the window asks before it makes a change that the journal
// shows was made already (committed and not reverted), for example:
//   These prices were already changed from 6% to 7% for tax code 1 on
//   14.12.2026 21:03 (1,234 prices). Change them again?
#include <cstdint>
#include <string>

#include "journal/Journal.h"

namespace app {

std::string repeatQuestion(const journal::JournalInfo& applied);

// 1234567 -> "1,234,567"
std::string withThousands(std::int64_t count);

} // namespace app
