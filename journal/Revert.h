#pragma once
// Puts back the prices a journaled pass replaced, exactly: in one transaction,
// every journaled row whose price still is the pass's new price gets its old
// price back, to the bit. A row whose price differs now (edited since), or
// that is gone, is left alone and reported; one that already holds its old
// price (reverted elsewhere, or a backup put back) is counted as such. The
// revert has a journal of its own (so it can be reverted in turn), and the
// journal it undid is marked. A revert that finds nothing to put back
// changes nothing and is not recorded as the revert.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"
#include "journal/JournalCheck.h"
#include "update/PassObserver.h"

namespace journal {

struct LeftAlone {
    JournalRow row;
    std::string now;  // the price stored now, or empty when the row is gone
};

struct RevertResult {
    std::filesystem::path journal;  // the revert's own journal
    std::int64_t restored = 0;
    std::int64_t alreadyReverted = 0;  // rows found holding their old price already
    std::int64_t leftAloneCount = 0;
    std::vector<LeftAlone> leftAlone;  // the first kListedLeftAlone of them
    // The revert took effect; false when there was nothing to put back (its
    // journal then says "rolled back", and the journal it was to undo stays as it was).
    bool recorded() const { return restored > 0; }
};

inline constexpr std::size_t kListedLeftAlone = 1000;

// Checks, before anything is written, that the journal can be reverted on the
// connected database: the same database (sameDatabase(), JournalFolder.h),
// committed and in effect, not being reverted right now, and every row what
// its change wrote, its seal matching where it has one (JournalCheck.h).
// Throws RevertRefused when it cannot; a pending journal is first decided by
// the database. Returns what the journal says, its state decided and its
// rows' digest set (revertJournal() writes those rows only).
JournalInfo checkRevertable(const std::filesystem::path& journalFile, firebird::DatabaseSession& connected);

// A revert that its observer stopped: nothing was changed.
class RevertStopped : public RevertRefused {
public:
    RevertStopped() : RevertRefused("stopped before the end; nothing was changed") {}
};

// Reverts it. The revert's journal goes into the same folder, made under the
// journal lock of its database once the journal's state was looked at again (another
// program may have reverted it meanwhile: RevertRefused). A failure (a row
// held past lockWaitSeconds, a rejected statement, a journal that cannot be
// written) changes nothing and is thrown on. `program` and `run` (the
// revert's own run, not the pass's) are recorded in the revert's journal.
// `progress`, when given, is told of each table and each row put back, and
// polled for a stop (RevertStopped) as a pass is.
RevertResult revertJournal(const JournalInfo& journal, firebird::DatabaseSession& connected, int lockWaitSeconds = 10,
                           const std::string& program = {}, const RunStamp& run = {},
                           update::PassObserver* progress = nullptr);

}  // namespace journal
