/*
 * Shows what apply would do, by running the real update pass on each store and asking for it to be
 * rolled back. runPreview() settles the stores, the journal folder and the CSV target, then lets a
 * StoreRunner call previewStore() for each store. Each call fills one StorePreview, which is
 * stored at the store's own index. Only when the runner is done are the reports printed, in the
 * order of the stores, the CSV written and the exit status chosen.
 */
#include "cli/PreviewCommand.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JournalLocation.h"
#include "cli/Messages.h"
#include "cli/OutputFile.h"
#include "cli/PathBytes.h"
#include "cli/Progress.h"
#include "cli/RepeatGuard.h"
#include "cli/StoreRunner.h"
#include "cli/StoreWork.h"
#include "cli/Terminal.h"
#include "cli/TextTable.h"
#include "cli/UsageError.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Csv.h"
#include "journal/JournalFolder.h"
#include "settings/ChangeWarning.h"
#include "update/CountText.h"
#include "update/UpdatePass.h"

namespace cli {
namespace {

constexpr std::size_t kExamplesPerTable = 3;

// Keeps each change the pass reports in memory, since the examples and the CSV are written after
// the pass has ended.
class ChangeCollector : public update::PassRecorder {
public:
    void priceChanged(const update::PriceChange& change) override { changes.push_back(change); }
    std::vector<update::PriceChange> changes;
};

// How one store came out: a report, a reason it was skipped, or a failure. A skipped store counts
// as completed, because apply would leave it alone too; a failed one does not, and holds back the
// CSV.
struct StorePreview {
    std::optional<update::PassReport> report;  // empty when it failed or was skipped
    std::string skipped;                       // why apply would leave it alone
    std::string notes;                         // journals the database contradicts
    std::string failure;
    std::vector<update::PriceChange> changes;
    bool completed() const { return report || !skipped.empty(); }
};

// `journaled` is a reference, so the set must outlive the job; runPreview() holds both.
struct PreviewJob : StoreJob {
    const std::set<std::string>& journaled;  // the databases the journal folder has journals of
};

// A store with no journal in the folder may have been changed from elsewhere
// (the window keeps its journals beside its Update.ini): nothing here can tell.
std::string noJournalHere(const std::filesystem::path& folder)
{
    return "; no journal here: " + shown(folder) +
           " holds no journal of this database (the window keeps its journals beside its Update.ini: --settings)";
}

// Every way out returns a StorePreview, and an exception after connecting becomes its failure
// text, so one bad store does not end the run for the others.
StorePreview previewOnSession(const StoreTarget& store, std::size_t index, const PreviewJob& job,
                              firebird::DatabaseSession& session, Watchdog::Watch& watch)
{
    StorePreview preview;
    job.board.status(index, "connecting");
    preview.failure = connectStore(session, store, job.line.connectTimeoutSeconds);
    if (!preview.failure.empty()) return preview;
    // Connecting may have taken a while, so an interrupt is looked for before any work starts.
    if (interrupted()) {
        preview.failure = kStoppedText;
        return preview;
    }
    try {
        // The guard apply runs: where it would leave the store alone, say so instead.
        job.board.status(index, "checking the journals");
        const journal::JournalInfo header = passHeader(store, job.change, session);
        const journal::GuardFinding finding = journal::checkChange(job.journalFolder, session, header);
        if (const std::string reason = skipReason(finding, job.line.again); !reason.empty()) {
            // --again is suggested only for a change that is in effect, not for the other reasons
            // to skip.
            const bool inEffect = finding.verdict == journal::GuardFinding::Verdict::InEffect;
            preview.skipped = reason + "; apply will leave this store alone" +
                              (inEffect ? " (--again applies it once more)" : "");
            return preview;
        }
        preview.notes = applyingNotes(finding);
        if (!job.journaled.count(header.databaseId)) preview.notes += noJournalHere(job.journalFolder);
        watch.connected();
        update::PassSettings settings;
        settings.change = job.change;
        // This makes it a preview: the pass does its work and is told to undo it at the end.
        settings.rollBackAtEnd = true;
        StoreProgress progress(job.board, index);
        ChangeCollector collector;
        const update::PassReport report = update::runUpdatePass(session, settings, progress, collector);
        // A stopped pass has seen only part of the rows, so its counts and changes are dropped
        // rather than shown as a result.
        if (report.outcome == update::PassOutcome::Stopped) {
            preview.failure = kStoppedText;
        } else {
            preview.report = report;
            preview.changes = std::move(collector.changes);
        }
    } catch (const std::exception& e) {
        preview.failure = failureText(e, session, watch, "failed");
    }
    return preview;
}

// Each store gets a session of its own. The watch is declared after the session it refers to, and
// so is destroyed before it.
StorePreview previewStore(const StoreTarget& store, std::size_t index, const PreviewJob& job)
{
    if (!store.problem.empty()) {
        StorePreview failed;
        failed.failure = "failed: " + store.problem;
        return failed;
    }
    firebird::DatabaseSession session;
    Watchdog::Watch watch(job.watchdog, session);
    StorePreview preview = previewOnSession(store, index, job, session, watch);
    session.disconnect();  // still watched: a silent link cannot hold it
    return preview;
}

// Rows another pass of this change wrote meanwhile: neither counted nor changed.
std::string foundChangedText(const update::PassReport& report)
{
    // The text starts with "; " so that it can follow another sentence part; printPreview() cuts
    // those two characters off when it stands alone.
    const std::int64_t found = report.alreadyChangedTotal();
    if (found == 0) return {};
    return "; " + update::withThousands(found) + (found == 1 ? " price" : " prices") +
           " already had this change, made by another pass";
}

// The one-line form, for the progress board and for stores without a report.
std::string outcomeText(const StorePreview& preview)
{
    if (preview.report)
        return update::withThousands(preview.report->changedTotal()) + " prices would change" +
               foundChangedText(*preview.report) + preview.notes;
    return preview.skipped.empty() ? preview.failure : "skipped: " + preview.skipped;
}

void printPreview(std::FILE* out, const StoreTarget& store, const StorePreview& preview, const pricing::RateChange& change)
{
    // The connection string is added only where it differs from the name the store was given by.
    const std::string where =
        store.named == store.connectionString ? store.named : store.named + " (" + store.connectionString + ")";
    std::fprintf(out, "%s: %s\n", terminalText(where).c_str(), change.describe().c_str());
    if (!preview.report) {
        std::fprintf(out, "  %s\n\n", terminalText(outcomeText(preview)).c_str());
        return;
    }
    TextTable counts({"TABLE", "READ", "MATCHED", "CHANGING"}, {false, true, true, true});
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t) {
        // The tallies are matched to update::priceTables by position, so both must keep the same
        // order.
        const update::TableTally& c = preview.report->tables[t];
        counts.add({update::priceTables[t].name, update::withThousands(c.read), update::withThousands(c.matched),
                    update::withThousands(c.changed)});
    }
    counts.print(out, "  ");
    if (const std::string found = foundChangedText(*preview.report); !found.empty())
        std::fprintf(out, "  %s\n", terminalText(found.substr(2)).c_str());
    if (!preview.notes.empty()) std::fprintf(out, "  %s\n", terminalText(preview.notes.substr(2)).c_str());

    TextTable examples({"TABLE", "MENU CODE", "CODE", "PRICE NOW", "PRICE AFTER"}, {false, false, false, true, true});
    for (const update::PriceTable& table : update::priceTables) {
        std::size_t shown = 0;
        // Tables are compared by address, so a change must point into update::priceTables itself,
        // not to a copy. The counter moves only for rows of this table: it is 0, 1 and 2 for the
        // three that are shown.
        for (const update::PriceChange& c : preview.changes)
            if (c.table == &table && shown++ < kExamplesPerTable)
                examples.add({table.name, c.menuCode, c.code, c.before.text(), c.after.text()});
    }
    if (!examples.empty()) {
        std::fprintf(out, "  for example:\n");
        examples.print(out, "    ");
    }
    std::fputc('\n', out);
}

// Every row that would change; with several stores a first column names the store.
void writeCsv(OutputFile& csv, const std::vector<StoreTarget>& stores, const std::vector<StorePreview>& previews)
{
    // Decides the number of columns for header and rows alike, by the stores asked for, not by
    // those that have changes.
    const bool severalStores = stores.size() > 1;
    std::vector<std::string> header = {"table", "menu_code", "code", "price_before", "price_after"};
    if (severalStores) header.insert(header.begin(), "database");
    csv.write(journal::csvRecord(header));
    for (std::size_t i = 0; i < stores.size(); ++i)
        for (const update::PriceChange& c : previews[i].changes) {
            std::vector<std::string> fields = {c.table->name, c.menuCode, c.code, c.before.text(), c.after.text()};
            if (severalStores) fields.insert(fields.begin(), stores[i].named);
            csv.write(journal::csvRecord(fields));
        }
    // Until this call a regular target file keeps its old content, so an exception on the way
    // leaves no half-written CSV.
    csv.commit();
}

}  // namespace

int runPreview(const CommandLine& line)
{
    const ChangeRequest request = resolveChangeRequest(line);
    const std::filesystem::path folder = journalFolder(line.journalDir, line.settingsFile);
    std::unique_ptr<OutputFile> csv;
    try {
        // Opened before any store is connected, so a target that cannot be written ends the run at
        // once, not after a long pass.
        if (line.csv) csv = std::make_unique<OutputFile>(*line.csv);
    } catch (const std::exception& e) {
        throw UsageError(std::string("--csv: ") + e.what());
    }

    tellJournalFolder(line.journalDir, line.settingsFile);
    for (const std::string& warning : settings::changeWarnings(request.change.oldRate, request.change.newRate))
        tell(warning);
    std::set<std::string> journaled;
    // Listed once for all stores, before the work starts; the jobs only read the set.
    for (const journal::JournalInfo& info : journal::listJournals(folder).journals) journaled.insert(info.databaseId);
    std::vector<std::string> names;
    for (const StoreTarget& store : request.stores) names.push_back(store.named);
    std::vector<StorePreview> previews(request.stores.size());
    // Stores the runner never gets to, after an interrupt for instance, keep this text and count
    // as failed.
    for (StorePreview& preview : previews) preview.failure = kNotStartedText;
    ProgressBoard board(names, stderrIsTerminal());
    Watchdog watchdog(std::chrono::seconds(line.stallTimeoutSeconds), std::chrono::seconds(line.connectTimeoutSeconds));
    // Declared after the watchdog it captures, so it is destroyed first.
    const OnInterrupt wakeWatchdog([&watchdog] { watchdog.wake(); });
    StoreRunner runner(request.stores.size(), line.jobs);
    const PreviewJob job{{request.change, folder, line, board, runner, watchdog}, journaled};
    // The slow work runs outside finish(), and the shared results are written inside it.
    // outcomeText() must come before the move, which empties the preview it reads.
    runner.run([&](std::size_t i) {
        StorePreview preview = previewStore(request.stores[i], i, job);
        runner.finish([&] {
            board.finished(i, outcomeText(preview));
            previews[i] = std::move(preview);
        });
    });
    board.close();

    // With the CSV on stdout, the report moves to stderr.
    std::FILE* out = csv && csv->isStandardOutput() ? stderr : stdout;
    bool failed = false, skipped = false;
    for (std::size_t i = 0; i < previews.size(); ++i) {
        printPreview(out, request.stores[i], previews[i], request.change);
        failed = failed || !previews[i].completed();
        skipped = skipped || !previews[i].skipped.empty();
    }
    std::fflush(out);

    // The most serious outcome decides: one failed store outweighs any number of skipped ones.
    int status = failed ? kFailed : skipped ? kSkipped : kSuccess;
    // Skipped stores do not prevent the CSV; they simply add no rows. A failed store does, since
    // its missing rows would look like prices that do not change.
    if (csv && !failed && !interrupted()) {
        try {
            writeCsv(*csv, request.stores, previews);
        } catch (const std::exception& e) {
            tell(e.what());
            status = kFailed;
        }
    } else if (csv) {
        tell("no CSV was written: the preview is not complete");
    }
    if (failed && !interrupted()) tell("some stores could not be previewed; no price was changed anywhere");
    if (interrupted()) {
        tell("stopped: interrupted; no price was changed anywhere");
        // An interrupt replaces whatever status was chosen above, also when a store had failed.
        status = kInterrupted;
    }
    return status;
}

}  // namespace cli
