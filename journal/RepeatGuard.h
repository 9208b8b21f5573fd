#pragma once
// Before a pass: was this change made before, or is it being made right now?
// The journals of the folder say what was done, the running marks what is
// being done, and the database whether what was done is still there: a
// change counts as in effect only where the database still shows it (a
// sample of its journal's rows spread over the whole journal still holds the
// new prices).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "journal/DatabaseShows.h"
#include "journal/Journal.h"
#include "journal/JournalWriter.h"

namespace journal {

struct GuardFinding {
    enum class Verdict {
        Clear,     // not made before, or the database holds the old prices: go ahead
        Running,   // being made (or reverted) right now by another program
        InEffect,  // made before, and the database shows it
        Mixed,     // made before, and the database shows it on some prices only
        // A journal of the folder (or the folder) cannot be read: it may be
        // the journal of this very change, so nobody can tell.
        Unreadable,
    };
    Verdict verdict = Verdict::Clear;
    JournalInfo running;  // Running: as its mark tells
    JournalInfo journal;  // InEffect, Mixed: the journal of the change; Unreadable: its file alone
    std::string unreadable;  // Unreadable: why it cannot be read
    DatabaseShows shows;  // InEffect, Mixed: what the database showed of it
    // Journals the database contradicts, in words, e.g. "the journal of
    // 14.12.2026 21:03 (pass-....csv) says applied, but the database holds the old prices".
    std::vector<std::string> notes;
};

// Rows of a journal looked up in the database.
inline constexpr std::size_t kSampleRows = 256;

// Looks without deciding anything: sees running marks of the same change,
// then journals it cannot read, then resolves the connected database's
// pending journals and looks at the passes of the same change, newest first,
// each against the database.
GuardFinding checkChange(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                         const JournalInfo& change);

// The guard and the start of the pass's journal (with its running mark) at
// one go, under the journal lock of the database, so that no other program
// using the folder can start the same change in between.
struct GuardedStart {
    GuardFinding finding;
    std::unique_ptr<JournalWriter> journal;  // null: the pass must not run
};

// Asked, with the folder unlocked, whether to make a change that is InEffect,
// Mixed or Unreadable; a Running one is never made.
using RepeatAnyway = std::function<bool(const GuardFinding&)>;

GuardedStart startChange(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                         const JournalInfo& change, const RepeatAnyway& repeatAnyway);

// The latest pass of the same change that the database shows, if any.
std::optional<JournalInfo> findAppliedChange(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                                             const JournalInfo& change);

// "since 14.12.2026 21:03, by the window (process 4242 on backoffice1)".
std::string runningSince(const JournalInfo& running);
// "being made right now, since ..." ("being reverted" for a revert).
std::string runningText(const JournalInfo& running);
// "the journal of 14.12.2026 21:03 (pass-....csv) says applied, but the database
// holds its new prices on 3 and its old prices on 5 of 8 prices looked at".
std::string mixedText(const GuardFinding& finding);
// "cannot tell whether this change was made: pass-....csv cannot be read
// (<why>); move or mend it".
std::string unreadableText(const GuardFinding& finding);

}  // namespace journal
