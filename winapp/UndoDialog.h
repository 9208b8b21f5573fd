#pragma once
// The undo dialog ("Undo…") on Windows: a modal dialog of the system's own
// with a list view of the database's journals, newest first, a row each.
// "Undo" is enabled while an entry that can be undone is selected; "Close"
// and Escape leave. Enter alone undoes nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "journal/Undo.h"

namespace winapp {

// The index of the entry chosen with "Undo", or nullopt when closed. Drawn
// in `font`, its layout scaled from 96 dots per inch to `dpi`.
std::optional<std::size_t> chooseJournalToUndo(HWND owner, const std::wstring& title, HFONT font, int dpi,
                                               const std::vector<journal::UndoEntry>& journals);

} // namespace winapp
