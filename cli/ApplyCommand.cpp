/*
 * Applies one price change to a list of stores, each in its own session and with its own journal,
 * and turns the results into a table, an optional report and an exit status. Everything that can
 * refuse the run, including the question to the user, comes before the first store is touched. A
 * runner then hands out store indexes; for each, the work connects, claims the database, opens a
 * journal and runs the pass. The jobs share the claims, the progress board, the watchdog and the
 * run stamp, while each result goes to its own slot in the outcome list.
 */
#include "cli/ApplyCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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
#include "cli/RunId.h"
#include "cli/RunReport.h"
#include "cli/RunTable.h"
#include "cli/StoreRunner.h"
#include "cli/StoreWork.h"
#include "cli/Terminal.h"
#include "cli/UsageError.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/JournalFolder.h"
#include "journal/JournaledPass.h"
#include "journal/RepeatGuard.h"
#include "pricing/PriceEnvironment.h"
#include "settings/ChangeWarning.h"
#include "update/CountText.h"
#include "update/PriceWriter.h"

namespace cli {
namespace {

// One database named twice (two folders linked to one, a hard link, a path
// and a connection string, two names of one server) must not get the change
// twice in one run.
class ClaimedDatabases {
public:
    // Empty when this store is the first with that database; else the other's name.
    std::string claim(const journal::JournalInfo& database, const std::string& store)
    {
        // Held over both the search and the insert, so two workers naming one database cannot both
        // find it free.
        std::lock_guard lock(mutex_);
        const std::string keys[] = {database.databaseId, database.databaseResolved, journal::databaseKey(database)};
        // All keys are searched before one is stored, so a refused store leaves no claims behind.
        // One match is enough: if A claimed id 7 and path P, a store with another id but path P
        // still gets "A" back.
        for (const std::string& key : keys)
            if (const auto at = claims_.find(key); !key.empty() && at != claims_.end()) return at->second;
        // Empty keys are left out, or two unrelated stores that both lack an id would count as one
        // database. Claims are not released, so a later name for the database is skipped even if
        // the first store's pass fails.
        for (const std::string& key : keys)
            if (!key.empty()) claims_.emplace(key, store);
        return {};
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> claims_;
};

// Adds to the common job what this command's stores share. Both members are references, so the
// objects behind them must outlive the run.
struct ApplyJob : StoreJob {
    ClaimedDatabases& claimed;
    const journal::RunStamp& run;
};

// Takes one store from connecting to a finished outcome. Expected endings return early with their
// own kind and text; exceptions from the journal and the pass are turned into failures at the
// bottom.
StoreOutcome applyOnSession(const StoreTarget& store, std::size_t index, const ApplyJob& job,
                            firebird::DatabaseSession& session, Watchdog::Watch& watch)
{
    StoreOutcome outcome;
    // The kind is worked out from the wording, so rewording a failure text can change how the
    // store is counted. The outcome is returned as a copy, so a journal path must be set before
    // this is called.
    auto fail = [&](const std::string& text) {
        outcome.kind = failureKind(text);
        outcome.text = text;
        return outcome;
    };
    job.board.status(index, "connecting");
    const std::string refused = connectStore(session, store, job.line.connectTimeoutSeconds);
    if (!refused.empty()) return fail(refused);
    if (interrupted()) return fail(kStoppedText);

    // Declared outside the try block so the handlers can name the file. While it is empty, failure
    // texts pass through withJournal unchanged.
    std::filesystem::path journal;
    const auto withJournal = [&](std::string text) {
        return journal.empty() ? text : text + "; journal " + shown(journal.filename());
    };
    try {
        const pricing::PriceEnvironment exactPrices;  // worker threads start in whatever state
        journal::JournalInfo header = passHeader(store, job.change, session);
        header.program = "update-selling-price apply";
        header.run = job.run;

        // Claimed before a journal is started, so a second name for the same database leaves no
        // journal of its own.
        if (const std::string other = job.claimed.claim(header, store.named); !other.empty()) {
            outcome.kind = StoreOutcome::Skipped;
            outcome.text = "skipped: the same database as " + other;
            return outcome;
        }
        job.board.status(index, "checking the journals");
        // The callback settles what happens when the guard finds something: the answer is simply
        // whether --again was given. No journal in the result means the store is to be left alone.
        const journal::GuardedStart start = journal::startChange(
            job.journalFolder, session, header, [&](const journal::GuardFinding&) { return job.line.again; });
        if (!start.journal) {
            outcome.kind = StoreOutcome::Skipped;
            outcome.text = "skipped: " + guardReason(start.finding);
            return outcome;
        }

        watch.connected();
        update::PassSettings settings;
        settings.change = job.change;
        StoreProgress progress(job.board, index);
        // Recorded before the pass begins, so a stop or an error halfway still tells the user
        // which journal to look at.
        journal = start.journal->file();
        outcome.journal = journal;
        const update::PassReport report =
            journal::runJournaledPass(session, settings, progress, *start.journal);
        if (report.outcome == update::PassOutcome::Stopped) return fail(withJournal(kStoppedText));
        // 1 gives "1 price"; 0 and 2 give "0 prices" and "2 prices".
        const auto prices = [](std::int64_t n) { return update::withThousands(n) + (n == 1 ? " price" : " prices"); };
        if (report.outcome == update::PassOutcome::AlreadyChanged) {
            // Another pass of this change got there first: nothing to claim.
            outcome.kind = StoreOutcome::Skipped;
            outcome.text = withJournal("skipped: these prices already had this change, made by another pass (" +
                                       prices(report.alreadyChangedTotal()) + "); nothing changed");
            return outcome;
        }
        outcome.kind = StoreOutcome::Applied;
        outcome.changed = report.changedTotal();
        outcome.text = "applied, journal " + shown(journal.filename()) + applyingNotes(start.finding);
        // A mixed pass still counts as applied, but says so: 5 changed and 2 found done adds "; 5
        // prices changed, 2 already had this change, made by another pass".
        if (report.alreadyChangedTotal() > 0)
            outcome.text += "; " + prices(report.changedTotal()) + " changed, " +
                            update::withThousands(report.alreadyChangedTotal()) +
                            " already had this change, made by another pass";
        return outcome;
    } catch (const update::UpdateStatementError& e) {
        outcome.journal = journal;
        return fail(withJournal(failureText(e, session, watch, "update failed")));
    } catch (const journal::JournalError& e) {
        outcome.journal = journal;
        return fail(withJournal(failureText(e, session, watch, "journal failed")));
    } catch (const std::exception& e) {
        outcome.journal = journal;
        return fail(withJournal(failureText(e, session, watch, "failed")));
    }
}

// A store whose target already carries a problem fails here without opening a session.
StoreOutcome applyToStore(const StoreTarget& store, std::size_t index, const ApplyJob& job)
{
    if (!store.problem.empty()) return {StoreOutcome::Failed, 0, 0, "failed: " + store.problem, {}};
    firebird::DatabaseSession session;
    // Declared after the session it watches, so it is destroyed first.
    Watchdog::Watch watch(job.watchdog, session);
    StoreOutcome outcome = applyOnSession(store, index, job, session, watch);
    session.disconnect();  // still watched: a silent link cannot hold it
    return outcome;
}

// Builds the full text to agree to: the change, the stores, the journal folder and any warnings.
// The database is added in brackets only where it differs from the name the store was given.
std::string question(const ChangeRequest& request, const std::filesystem::path& journalFolder)
{
    const pricing::RateChange& change = request.change;
    std::string text = "Change the selling prices of tax code " + change.taxCode + " from " +
                       pricing::percentText(change.oldRate) + " to " + pricing::percentText(change.newRate) +
                       (change.xjSeries ? " (XJ series)" : "") + " in:\n";
    for (const StoreTarget& store : request.stores)
        text += "  " + store.named + (store.named == store.database ? "" : "  (" + store.database + ")") + "\n";
    text += "Journals go to " + shown(journalFolder) + ".\n";
    for (const std::string& warning : settings::changeWarnings(request.change.oldRate, request.change.newRate))
        text += warning + "\n";
    text += "Proceed?";
    return text;
}

}  // namespace

int runApply(const CommandLine& line)
{
    const ChangeRequest request = resolveChangeRequest(line);
    requireConsentPossible(line.yes);
    const std::filesystem::path folder = journalFolder(line.journalDir, line.settingsFile);
    const journal::RunStamp run = newRun();
    std::unique_ptr<OutputFile> reportFile;
    try {
        // Opened before the question, so an unusable report path ends as a usage error with no
        // price changed.
        if (line.report) reportFile = std::make_unique<OutputFile>(*line.report);
    } catch (const std::exception& e) {
        throw UsageError(std::string("--report: ") + e.what());
    }
    // Each slot starts as not started, so stores the run never reaches still have a proper row in
    // the table and report.
    std::vector<StoreOutcome> outcomes(request.stores.size(), {StoreOutcome::NotStarted, 0, 0, kNotStartedText, {}});
    auto writeReport = [&] {
        // No report asked for counts as success. A failed write is told and returned as false
        // instead of thrown, so the run still ends with its own summary.
        if (!reportFile) return true;
        try {
            writeRunReport(*reportFile, request.stores, outcomes, run.id);
            return true;
        } catch (const std::exception& e) {
            tell(e.what());
            return false;
        }
    };

    // Asked, the question says them; agreed beforehand, they are still said.
    if (line.yes)
        for (const std::string& warning : settings::changeWarnings(request.change.oldRate, request.change.newRate))
            tell(warning);
    // A refusal still writes the report, with all stores shown as not started.
    if (!confirm(question(request, folder), line.yes)) {
        writeReport();
        if (interrupted()) {
            tell("stopped: interrupted; nothing was changed");
            return kInterrupted;
        }
        tell("nothing was changed");
        return kFailed;
    }

    tellJournalFolder(line.journalDir, line.settingsFile);
    tell("run " + run.id);
    const auto runStart = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    for (const StoreTarget& store : request.stores) names.push_back(store.named);
    ProgressBoard board(names, stderrIsTerminal());
    Watchdog watchdog(std::chrono::seconds(line.stallTimeoutSeconds), std::chrono::seconds(line.connectTimeoutSeconds));
    // Declared after the watchdog its callback refers to, so it goes away before the watchdog
    // does.
    const OnInterrupt wakeWatchdog([&watchdog] { watchdog.wake(); });
    StoreRunner runner(request.stores.size(), line.jobs);
    ClaimedDatabases claimed;
    // The inner braces fill the StoreJob part; the claims and run stamp follow.
    const ApplyJob job{{request.change, folder, line, board, runner, watchdog}, claimed, run};
    runner.run([&](std::size_t i) {
        const auto start = std::chrono::steady_clock::now();
        StoreOutcome outcome = applyToStore(request.stores[i], i, job);
        // Covers the whole store, connecting and disconnecting included.
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runner.finish([&] {
            outcomes[i] = outcome;
            board.finished(i, outcome.text);
        });
    });
    board.close();

    // With the report on stdout, the table moves to stderr.
    printRunTable(reportFile && reportFile->isStandardOutput() ? stderr : stdout, names, outcomes,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count(),
                  {"applied", "changed"});
    const bool reported = writeReport();
    // A report that could not be written fails the run even if all stores were applied.
    bool failed = !reported, skipped = false, anyJournal = false;
    for (const StoreOutcome& o : outcomes) {
        failed = failed || o.fellShort();
        skipped = skipped || o.kind == StoreOutcome::Skipped;
        anyJournal = anyJournal || !o.journal.empty();
    }
    if (anyJournal) tell("run " + run.id + ": journals are in " + shown(folder));
    // The worst result wins: one applied and one skipped store give kSkipped, and a third that
    // fell short makes it kFailed. An interrupt overrides all of these below.
    int status = failed ? kFailed : skipped ? kSkipped : kSuccess;
    if (interrupted()) {
        tell(kInterruptedRunText);
        status = kInterrupted;
    } else if (skipped && !failed) {
        tell("stores that already had this change were left alone; --again applies it once more");
    }
    return status;
}

}  // namespace cli
