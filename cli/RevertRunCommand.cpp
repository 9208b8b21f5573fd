/*
 * Reverts the journals of one run that are still in effect. runOf finds the run's id, storesOfRun
 * collects and orders its journals from the folder, and giveLogins adds the logins; after one
 * question for the whole run, StoreRunner has revertOnSession work on each store with a session of
 * its own. A failure in one store is kept as its StoreOutcome rather than thrown. The outcomes
 * then feed the table, the lists of rows left alone, the optional report and, through statusOf,
 * the exit status.
 */
#include "cli/RevertRunCommand.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JournalLocation.h"
#include "cli/LeftAlone.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/OutputFile.h"
#include "cli/PathBytes.h"
#include "cli/Progress.h"
#include "cli/RunId.h"
#include "cli/RunReport.h"
#include "cli/RunTable.h"
#include "cli/StoreRunner.h"
#include "cli/StoresFile.h"
#include "cli/StoreWork.h"
#include "cli/Terminal.h"
#include "cli/UsageError.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseSession.h"
#include "journal/JournalFolder.h"
#include "journal/JournalText.h"
#include "journal/RepeatGuard.h"
#include "journal/Revert.h"
#include "update/CountText.h"

namespace cli {
namespace {

using update::withThousands;

// One journal of the run, and what its revert did.
struct RunStore {
    journal::JournalInfo journal;
    std::string name;  // the store's name in its stores file, else its database
    std::string notInEffect;  // why it is not reverted, when it is not
    // A store that the runner never gets to keeps this value, so the table and the report show it
    // as not started.
    StoreOutcome outcome{StoreOutcome::NotStarted, 0, 0, kNotStartedText, {}};
    Login login;
    std::string problem;  // known before connecting (its password file cannot be used)
    journal::RevertResult result;
    bool reverted = false;  // its revert ran to its end (committed or found nothing to do)
};

// A value meant as a file: it has a folder part or ends in .csv.
bool looksLikePath(const std::string& given)
{
    // Only chooses between two error messages in runOf: "run.csv" and "old/run" pass as paths, a
    // bare word such as "monday" does not.
    const std::filesystem::path path(given);
    return path.has_parent_path() || path.extension() == ".csv" || given.find('/') != std::string::npos;
}

// RUN as given: an id, else the report of that run.
ReportedRun runOf(const CommandLine& line)
{
    const std::string given = *line.run;
    if (isRunId(given)) return {given, {}};
    std::error_code ec;
    // Not repeated unless it is a file: an argument typed by mistake may be a password.
    if (!std::filesystem::is_regular_file(given, ec)) {
        const std::string takes = "--run takes a run id (as history and the report show it: "
                                  "20261214T200311Z-k3x9qa8m) or the --report file of that run";
        if (looksLikePath(given) && !std::filesystem::exists(given, ec))
            throw UsageError("--run: no such file; " + takes);
        throw UsageError(takes);
    }
    // equivalent compares the files themselves, so two spellings of one path are caught. With ec
    // given, a report that does not exist yet counts as different instead of throwing. This has to
    // run before runRevertRun opens the report.
    if (line.report && std::filesystem::equivalent(given, *line.report, ec))
        throw UsageError("--report would replace the report of the run to revert: give it another file");
    try {
        return runOfReport(given);
    } catch (const std::exception& e) {
        throw UsageError(std::string("--run: ") + e.what());
    }
}

std::string whyNotInEffect(const journal::JournalInfo& info, const std::vector<journal::JournalInfo>& all)
{
    // An empty result means the journal is to be reverted; any text marks the store as one to set
    // aside. Running is asked first, ahead of the recorded state.
    if (info.running) return "skipped: " + journal::runningText(info);
    if (journal::inEffect(info, all)) return {};
    switch (info.state) {
    case journal::JournalState::Incomplete: return "skipped: its pass never committed, nothing to put back";
    case journal::JournalState::RolledBack:
        return "skipped: its pass changed nothing (rolled back" +
               (info.stateNote.empty() ? std::string() : ": " + oneLine(info.stateNote)) + ")";
    default: break;
    }
    // by is null when the listing holds no journal of such a revert; the text then ends without
    // naming one.
    const journal::JournalInfo* by = journal::revertOf(info, all);
    return "skipped: already reverted" + (by ? " by " + by->file.filename().string() : std::string());
}

// Where a store stands in the run, as far as the command line tells: by its
// journal in the run's report, else by its name in the stores file; those
// placed by neither come last.
std::size_t placeInRun(const RunStore& store, const ReportedRun& run, const std::vector<StoreEntry>& listed)
{
    // With 3 journals in the report and 5 stores listed, the places are 0 to 2 by report, 3 to 7
    // by store name and 8 for the rest, so the groups cannot mix.
    const std::string journal = store.journal.file.filename().string();
    const auto reported = std::find(run.journals.begin(), run.journals.end(), journal);
    if (reported != run.journals.end()) return static_cast<std::size_t>(reported - run.journals.begin());
    if (!store.journal.store.empty())
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (listed[i].name == store.journal.store) return run.journals.size() + i;
    return run.journals.size() + listed.size();
}

// The journals of the run in the folder, in the run's order where the report
// or the stores file gives it, else in the order their passes began.
std::vector<RunStore> storesOfRun(const std::filesystem::path& folder, const ReportedRun& run,
                                  const std::vector<StoreEntry>& listed)
{
    const std::string& runId = run.id;
    const journal::JournalListing listing = journal::listJournals(folder);
    std::vector<RunStore> stores;
    for (const journal::JournalInfo& info : listing.journals) {
        if (info.run.id != runId) continue;
        RunStore store;
        store.journal = info;
        store.name = info.store.empty() ? info.database : info.store;
        // The whole listing is passed, not just this run's journals, since a revert runs under an
        // id of its own and its journal would otherwise be missed.
        store.notInEffect = whyNotInEffect(info, listing.journals);
        if (!store.notInEffect.empty()) store.outcome = {StoreOutcome::Skipped, 0, 0, store.notInEffect, info.file};
        stores.push_back(std::move(store));
    }
    // Reversing the listing sets the order for journals with the same place, and stable_sort keeps
    // it; a plain sort could shuffle them.
    std::reverse(stores.begin(), stores.end());
    std::stable_sort(stores.begin(), stores.end(), [&](const RunStore& a, const RunStore& b) {
        return placeInRun(a, run, listed) < placeInRun(b, run, listed);
    });
    return stores;
}

std::string question(const std::string& runId, const std::vector<RunStore>& stores)
{
    std::string text = "Put back the prices that run " + runId + " changed in:\n";
    // Stores set aside are left out, so the user agrees only to the ones that will be worked on.
    for (const RunStore& store : stores)
        if (store.notInEffect.empty())
            text += "  " + store.name + "  (" + journal::describeChange(store.journal) + ", " +
                    withThousands(store.journal.listedTotal()) + " prices, " + shown(store.journal.file.filename()) + ")\n";
    return text + "Proceed?";
}

// Each store's login: the common one, or its own from the stores file that
// names it as its journal does.
void giveLogins(std::vector<RunStore>& stores, const CommandLine& line, const std::vector<StoreEntry>& listed)
{
    const Login common = findLogin(line.settingsFile, line.fetchPassword);
    for (RunStore& store : stores) {
        // A journal without a store name, or one whose name is not in the stores file, keeps the
        // common login. storeLogin may fill store.problem, which revertOnSession reports before
        // connecting.
        store.login = common;
        if (store.journal.store.empty()) continue;
        for (const StoreEntry& entry : listed)
            if (entry.name == store.journal.store) store.login = storeLogin(entry, common, store.problem);
    }
}

// Shared by the jobs of one run. It holds references to locals of runRevertRun, so it must not
// outlive them.
struct RevertJob {
    const CommandLine& line;
    const journal::RunStamp& run;
    ProgressBoard& board;
    StoreRunner& runner;
    Watchdog& watchdog;
};

void revertOnSession(RunStore& store, std::size_t index, const RevertJob& job, firebird::DatabaseSession& session,
                     Watchdog::Watch& watch)
{
    StoreOutcome& outcome = store.outcome;
    // Failed is the starting point: an early return or a failure needs to set only the text, and
    // the kinds Applied and Skipped are assigned where they are earned. runRevertRun later refines
    // Failed from that text through failureKind.
    outcome = {StoreOutcome::Failed, 0, 0, {}, {}};
    if (!store.problem.empty()) {
        outcome.text = "failed: " + store.problem;
        return;
    }
    job.board.status(index, "connecting");
    const std::string refused =
        connectDatabase(session, store.login, store.journal.database, job.line.connectTimeoutSeconds);
    if (!refused.empty()) {
        outcome.text = refused;
        return;
    }
    if (interrupted()) {
        outcome.text = kStoppedText;
        return;
    }
    try {
        job.board.status(index, "checking " + shown(store.journal.file.filename()));
        // Checked by file now that the database is open; the listing was read before the question,
        // and the journal or the database may have changed since.
        const journal::JournalInfo revertable = journal::checkRevertable(store.journal.file, session);
        if (interrupted()) {
            outcome.text = kStoppedText;
            return;
        }
        job.board.status(index, "putting back " + withThousands(revertable.listedTotal()) + " prices");
        watch.connected();
        store.result = journal::revertJournal(revertable, session, 10, "update-selling-price revert", job.run);
        // Set only after revertJournal has returned, so statusOf and the lists of rows left alone
        // read result only when a revert has filled it.
        store.reverted = true;
        const journal::RevertResult& r = store.result;
        std::string notes;
        if (r.alreadyReverted > 0) notes += "; " + withThousands(r.alreadyReverted) + " already held their old price";
        if (r.leftAloneCount > 0) notes += "; " + withThousands(r.leftAloneCount) + " changed since, left alone (listed below)";
        if (r.recorded()) {
            outcome.kind = StoreOutcome::Applied;
            outcome.changed = r.restored;
            outcome.journal = r.journal;
            outcome.text = "reverted " + shown(store.journal.file.filename()) + ", journal " + shown(r.journal.filename()) + notes;
        } else {
            outcome.kind = StoreOutcome::Skipped;
            outcome.text = "nothing to put back" + notes + "; nothing changed";
        }
    } catch (const journal::RevertedElsewhere& e) {
        // Another program's revert has this store: the run is not short of it.
        outcome.kind = StoreOutcome::Skipped;
        outcome.text = "skipped: " + oneLine(e.reason());
    } catch (const journal::RevertRefused& e) {
        outcome.text = "refused: " + oneLine(e.what());
    } catch (const std::exception& e) {
        outcome.text = failureText(e, session, watch, "revert failed");
    }
}

// The run's exit status from its stores: a failure first, then rows left
// alone, then stores whose prices were all back already or that another
// program reverted meanwhile.
int statusOf(const std::vector<RunStore>& stores)
{
    bool failed = false, leftAlone = false, nothingBack = false;
    for (const RunStore& store : stores) {
        // Stores set aside before the question also carry Skipped; counting them would turn the
        // success of the others into kSkipped.
        if (!store.notInEffect.empty()) continue;
        failed = failed || store.outcome.fellShort();
        leftAlone = leftAlone || (store.reverted && store.result.leftAloneCount > 0);
        nothingBack = nothingBack || store.outcome.kind == StoreOutcome::Skipped;
    }
    // One failed store and one with rows left alone give kFailed: the first condition that holds
    // wins.
    return failed ? kFailed : leftAlone ? kPartlyRestored : nothingBack ? kSkipped : kSuccess;
}

}  // namespace

int runRevertRun(const CommandLine& line)
{
    if (line.settingsFile) requireReadableSettings(*line.settingsFile);
    requireConsentPossible(line.yes);
    const ReportedRun reported = runOf(line);
    const std::string& runId = reported.id;
    const std::filesystem::path folder = journalFolder(line.journalDir, line.settingsFile);
    std::unique_ptr<OutputFile> reportFile;
    // Opened before the question and the first revert, so a report path that cannot be used ends
    // the command as a usage error while no price has changed.
    try {
        if (line.report) reportFile = std::make_unique<OutputFile>(*line.report);
    } catch (const std::exception& e) {
        throw UsageError(std::string("--report: ") + e.what());
    }
    tellJournalFolder(line.journalDir, line.settingsFile);

    const std::vector<StoreEntry> listed = line.storesFile ? readStoresFile(*line.storesFile) : std::vector<StoreEntry>{};
    std::vector<RunStore> stores = storesOfRun(folder, reported, listed);
    giveLogins(stores, line, listed);
    if (stores.empty()) {
        tell("no journal of run " + runId + " in " + shown(folder) + "; nothing was changed");
        return kFailed;
    }
    // Positions in stores. With 4 stores and the second set aside this is {0, 2, 3}, and the
    // runner's k = 1 means stores[2]; the board numbers its lines by k as well.
    std::vector<std::size_t> toRevert;
    for (std::size_t i = 0; i < stores.size(); ++i)
        if (stores[i].notInEffect.empty()) toRevert.push_back(i);
    if (toRevert.empty()) {
        for (const RunStore& store : stores) tell(store.name + ": " + store.notInEffect);
        tell("run " + runId + " has nothing left to revert; nothing was changed");
        return kFailed;
    }
    if (!confirm(question(runId, stores), line.yes)) {
        if (interrupted()) {
            tell("stopped: interrupted; nothing was changed");
            return kInterrupted;
        }
        tell("nothing was changed");
        return kFailed;
    }

    // One stamp is shared by the reverts of all the stores, which makes them a run of their own,
    // distinct from runId.
    const journal::RunStamp run = newRun();
    tell("run " + run.id + " reverts run " + runId);
    const auto runStart = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    for (const RunStore& store : stores) names.push_back(store.name);
    std::vector<std::string> working;
    for (const std::size_t i : toRevert) working.push_back(names[i]);
    ProgressBoard board(working, stderrIsTerminal());
    Watchdog watchdog(std::chrono::seconds(line.stallTimeoutSeconds), std::chrono::seconds(line.connectTimeoutSeconds));
    const OnInterrupt wakeWatchdog([&watchdog] { watchdog.wake(); });
    StoreRunner runner(toRevert.size(), line.jobs);
    const RevertJob job{line, run, board, runner, watchdog};
    runner.run([&](std::size_t k) {
        const auto start = std::chrono::steady_clock::now();
        // The job fills a copy and moves it back inside runner.finish, so a half-made outcome does
        // not show up in stores.
        RunStore done = stores[toRevert[k]];
        {
            firebird::DatabaseSession session;
            Watchdog::Watch watch(watchdog, session);
            revertOnSession(done, k, job, session, watch);
            if (done.outcome.kind == StoreOutcome::Failed) done.outcome.kind = failureKind(done.outcome.text);
            session.disconnect();  // still watched: a silent link cannot hold it
        }
        done.outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runner.finish([&] {
            // done is moved from here, so the text for the board is read from stores.
            stores[toRevert[k]] = std::move(done);
            board.finished(k, stores[toRevert[k]].outcome.text);
        });
    });
    // Closed before the table is printed: a later drawing would move the cursor up and overwrite
    // it.
    board.close();

    std::vector<StoreOutcome> outcomes;
    std::vector<StoreTarget> targets;
    for (const RunStore& store : stores) {
        outcomes.push_back(store.outcome);
        StoreTarget target;
        target.named = store.name;
        target.database = store.journal.database;
        targets.push_back(target);
    }
    // With the report on stdout, the table and the rows left alone move to stderr.
    std::FILE* const out = reportFile && reportFile->isStandardOutput() ? stderr : stdout;
    // names and outcomes run parallel over all the stores, set-aside ones included, unlike
    // working, which has only those on the board.
    printRunTable(out, names, outcomes,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count(),
                  {"reverted", "put back"});
    for (const RunStore& store : stores)
        if (store.reverted && store.result.leftAloneCount > 0) listLeftAlone(store.result, store.name, out);
    int status = statusOf(stores);
    if (reportFile) {
        try {
            writeRunReport(*reportFile, targets, outcomes, run.id);
        } catch (const std::exception& e) {
            tell(e.what());
            // Prices may already be back by now, yet a report that could not be written still
            // makes the status kFailed.
            status = kFailed;
        }
    }
    // Checked last, so an interrupt overrides both the stores' status and a failed report.
    if (interrupted()) {
        tell(kInterruptedRunText);
        status = kInterrupted;
    }
    return status;
}

}  // namespace cli
