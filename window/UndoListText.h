#pragma once
// The undo dialog's words and columns, whatever draws it: a heading, a row
// per journal (newest first) and the buttons "Undo" and "Close".
#include <array>
#include <string>

#include "journal/Undo.h"

namespace window {

inline constexpr const char* kUndoListHeading = "Changes to this database, newest first:";
inline constexpr const char* kNothingJournaled = "No change to this database is journaled here.";
inline constexpr std::array<const char*, 6> kUndoListColumns = {"When", "Change", "Prices", "Outcome", "Program", "Host"};
// The column of the prices, a number: aligned to the right.
inline constexpr std::size_t kUndoListPricesColumn = 2;

// One journal's cells, in the columns' order.
inline std::array<std::string, 6> undoListRow(const journal::UndoEntry& entry)
{
    return {entry.when, entry.change, entry.prices, entry.outcome, entry.program, entry.host};
}

} // namespace window
