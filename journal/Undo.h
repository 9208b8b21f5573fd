#pragma once
// Undo from a window: the journals of the database the window names, and
// the exact revert of one of them, with the same rules, checks and words as
// `update-selling-price revert` (Revert.h, JournalText.h). Toolkit-free: a
// window lists the entries, asks the question and shows the text.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"
#include "update/PassObserver.h"

namespace journal {

// One journal as the undo list shows it.
struct UndoEntry {
    std::filesystem::path file;
    std::string when;      // "14.12.2026 21:03"
    std::string change;    // "6% -> 7%, tax code 1"; "revert of pass-....csv"
    std::string prices;    // "1,234": the prices it changed
    std::string outcome;   // "applied", "reverted", "rolled back", "pending", "running"
    std::string program;   // "window", "update-selling-price apply"
    std::string host;
    bool undoable = false;  // applied: in effect, and nobody at work on its change
};

// The journals in the folder of the connected database, newest first; its
// pending ones are decided first, by the database.
std::vector<UndoEntry> undoList(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                                const JournalInfo& database);

// The revert's question; true to go ahead.
using UndoAgreed = std::function<bool(const std::string& question)>;

struct UndoOutcome {
    bool changed = false;  // prices were put back
    std::string text;      // what to tell the operator; empty when the question was declined
};

// Rows changed since the pass that the outcome's text lists; the rest are counted.
inline constexpr std::size_t kListedInUndoText = 20;

// Checks the journal against the connected database, asks once, then reverts
// it (recorded as by `program`), telling `progress` of each table and row. A
// refusal, a failure (a row a till holds past lockWaitSeconds) or a stop
// changes nothing and is told in the outcome, never thrown.
UndoOutcome undoJournal(const std::filesystem::path& file, firebird::DatabaseSession& connected,
                        const UndoAgreed& agreed, update::PassObserver* progress,
                        const std::string& program = "window", int lockWaitSeconds = 10);

}  // namespace journal
