#pragma once
// What the window says once a pass has ended without failing: what changed,
// where it is recorded and how to take it back. Toolkit-free: any window shows it.
//   Update Completed
//   MAS_DEPARTMENT: 0 prices changed
//   MAS_PLU: 75,048 prices changed
//   MAS_SCAN_PLU: 1 price changed
//   4 prices already had this change, made by another update
//   Journal: pass-20261214-210311-042-4242.csv
//   "Undo…" puts these prices back.
// A pass that found every price changed already (made by another) says only that:
//   These prices already had this change, made by another update (1,234 prices). Nothing was changed.
#include <string>

#include "update/UpdatePass.h"

namespace window {

// The caption of the window's button that takes a pass back.
inline constexpr const char* kUndoCaption = "Undo\u2026";

// journalName: the pass's journal file, as the window shows names (UTF-8).
std::string resultText(const update::PassReport& report, const std::string& journalName);

} // namespace window
