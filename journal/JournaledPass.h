#pragma once
// A pass that leaves a journal: no price changes without a record. The
// journal file is made before the first price is written; when it cannot be
// (folder not writable, disk full) JournalError is thrown and nothing changes.
#include <filesystem>

#include "journal/Journal.h"
#include "journal/JournalWriter.h"
#include "update/UpdatePass.h"

namespace journal {

// Why a pass that found its whole change made already changed nothing.
inline constexpr const char* kAlreadyChangedNote = update::kAlreadyChangedNote;

// Runs the pass into a journal already started (see RepeatGuard.h). The
// journal records the outcome: committed, or rolled back with the reason (a
// stop, a failure, the change found made already); whatever is thrown is
// thrown on.
update::PassReport runJournaledPass(firebird::DatabaseSession& session,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    JournalWriter& journal);

// The same with a journal started here, in the folder, without the repeat
// guard; `header` names the database, its identity, the user, the tax code,
// the rates and the program.
update::PassReport runJournaledPass(firebird::DatabaseSession& session,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    const std::filesystem::path& journalFolder, const JournalInfo& header,
                                    std::filesystem::path* journalFile = nullptr);

}  // namespace journal
