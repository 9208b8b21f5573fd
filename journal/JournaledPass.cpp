#include "journal/JournaledPass.h"

namespace journal {

update::PassReport runJournaledPass(firebird::DatabaseSession& session, firebird::Query& qryTemp,
                                    const update::PassSettings& settings, update::PassObserver& observer,
                                    const std::filesystem::path& journalFolder, const JournalInfo& header,
                                    std::filesystem::path* journalFile)
{
    JournalWriter journal(journalFolder, header);
    if (journalFile) *journalFile = journal.file();
    try {
        const update::PassReport report = update::runUpdatePass(session, qryTemp, settings, observer, journal);
        if (report.outcome == update::PassOutcome::Stopped) journal.rolledBack("stopped before the end");
        return report;
    } catch (const std::exception& failure) {
        journal.rolledBack(failure.what());
        throw;
    } catch (...) {
        journal.rolledBack("unexpected failure");
        throw;
    }
}

}  // namespace journal
