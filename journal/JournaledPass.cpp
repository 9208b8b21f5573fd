/*
 * Connects a JournalWriter to the update pass. The second overload makes the journal and hands it
 * to the first.
 */
#include "journal/JournaledPass.h"

#include <optional>

#include "journal/JournalFolder.h"
#include "journal/JournalLock.h"

namespace journal {

update::PassReport runJournaledPass(firebird::DatabaseSession& session,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    JournalWriter& journal)
{
    // The one writer is passed twice, as the recorder of outcomes and as the store the plan is
    // written to and read from.
    return update::runUpdatePass(session, settings, observer, static_cast<update::PlanRecorder&>(journal), &journal);
}

update::PassReport runJournaledPass(firebird::DatabaseSession& session,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    const std::filesystem::path& journalFolder, const JournalInfo& header,
                                    std::filesystem::path* journalFile)
{
    // Declared outside the block so the writer outlives the lock, which covers only the making of
    // the file and its mark.
    std::optional<JournalWriter> journal;
    {
        JournalLock lock(journalFolder, databaseKey(header));
        journal.emplace(journalFolder, header);
    }
    // Told before the pass runs, so the caller knows the file even if the pass throws.
    if (journalFile) *journalFile = journal->file();
    return runJournaledPass(session, settings, observer, *journal);
}

}  // namespace journal
