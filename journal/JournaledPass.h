#pragma once
// A pass that leaves a journal: no price changes without a record. The
// journal file is made before the first price is written; when it cannot be
// (folder not writable, disk full) JournalError is thrown and nothing changes.
#include <filesystem>

#include "journal/Journal.h"
#include "update/UpdatePass.h"

namespace journal {

// `header` names the database, its identity, the user, the tax code and the
// rates. The journal records the outcome: committed, or rolled back with the
// reason (a stop, a failure); whatever is thrown is thrown on.
update::PassReport runJournaledPass(firebird::DatabaseSession& session, firebird::Query& qryTemp,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    const std::filesystem::path& journalFolder, const JournalInfo& header,
                                    std::filesystem::path* journalFile = nullptr);

}  // namespace journal
