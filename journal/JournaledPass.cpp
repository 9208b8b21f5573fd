#include "journal/JournaledPass.h"

#include <optional>

#include "journal/JournalFolder.h"
#include "journal/JournalLock.h"

namespace journal {

update::PassReport runJournaledPass(firebird::DatabaseSession& session,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    JournalWriter& journal)
{
    try {
        const update::PassReport report = update::runUpdatePass(session, settings, observer, journal);
        if (report.outcome == update::PassOutcome::Stopped) journal.failed(session, "stopped before the end");
        if (report.outcome == update::PassOutcome::AlreadyChanged)
            journal.rolledBack(kAlreadyChangedNote);
        return report;
    } catch (const std::exception& failure) {
        journal.failed(session, failure.what());
        throw;
    } catch (...) {
        journal.rolledBack("unexpected failure");
        throw;
    }
}

update::PassReport runJournaledPass(firebird::DatabaseSession& session,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    const std::filesystem::path& journalFolder, const JournalInfo& header,
                                    std::filesystem::path* journalFile)
{
    std::optional<JournalWriter> journal;
    {
        JournalLock lock(journalFolder, databaseKey(header));
        journal.emplace(journalFolder, header);
    }
    if (journalFile) *journalFile = journal->file();
    return runJournaledPass(session, settings, observer, *journal);
}

}  // namespace journal
