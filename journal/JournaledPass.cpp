#include "journal/JournaledPass.h"

namespace update {

PassReport runJournaledPass(DatabaseSession& session, Query& qryTemp, const PassSettings& settings,
                            PassObserver& observer, const std::filesystem::path& journalFolder,
                            const JournalInfo& header, std::filesystem::path* journalFile)
{
    JournalWriter journal(journalFolder, header);
    if (journalFile) *journalFile = journal.file();
    try {
        const PassReport report = runUpdatePass(session, qryTemp, settings, observer, journal);
        if (report.outcome == PassOutcome::Stopped) journal.rolledBack("stopped before the end");
        return report;
    } catch (const std::exception& failure) {
        journal.rolledBack(failure.what());
        throw;
    } catch (...) {
        journal.rolledBack("unexpected failure");
        throw;
    }
}

}  // namespace update
