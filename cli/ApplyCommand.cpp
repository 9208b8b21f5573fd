#include "cli/ApplyCommand.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JournalLocation.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "cli/TextTable.h"
#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/JournaledPass.h"
#include "journal/RepeatGuard.h"
#include "pricing/PriceEnvironment.h"
#include "update/PriceWriter.h"

namespace cli {
namespace {

struct StoreOutcome {
    enum Kind { Applied, Skipped, Failed } kind = Failed;
    std::int64_t changed = 0;
    double seconds = 0;
    std::string text;
};

// One database named twice (two folders linked to one, a path and a
// connection string) must not get the change twice in one run.
class ClaimedDatabases {
public:
    // Empty when this store is the first with that database; else the other's name.
    std::string claim(const std::string& databaseId, const std::string& store)
    {
        std::lock_guard lock(mutex_);
        const auto [at, inserted] = claims_.emplace(databaseId, store);
        return inserted ? std::string() : at->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> claims_;
};

struct ApplyJob {
    const RateChange& change;
    const Login& login;
    const std::filesystem::path& journalFolder;
    bool again;
    ProgressBoard& board;
    ClaimedDatabases& claimed;
};

// Why the repeat guard let this store alone.
std::string guardReason(const journal::GuardFinding& finding)
{
    switch (finding.verdict) {
    case journal::GuardFinding::Verdict::Running: return "this change is " + journal::runningText(finding.running);
    case journal::GuardFinding::Verdict::Mixed:
        return journal::mixedText(finding) + "; check the prices (--again applies the change anyway)";
    case journal::GuardFinding::Verdict::InEffect:
    case journal::GuardFinding::Verdict::Clear: break;
    }
    const journal::JournalInfo& applied = finding.journal;
    return "already applied on " + journal::displayTime(applied.appliedAt()) + " (" +
           std::to_string(applied.changed()) + " prices), journal " + applied.file.filename().string();
}

StoreOutcome applyToStore(const StoreTarget& store, std::size_t index, const ApplyJob& job)
{
    StoreOutcome outcome;
    auto fail = [&](const std::string& text) {
        outcome.kind = StoreOutcome::Failed;
        outcome.text = text;
        return outcome;
    };
    if (interrupted()) return fail("not started: interrupted");

    firebird::DatabaseSession session;
    firebird::Query qryTemp(session);
    job.board.status(index, "connecting");
    try {
        session.connect(connectionParams(job.login, store.connectionString));
    } catch (const std::exception& e) {
        return fail("connection failed: " + oneLine(e.what()));
    }

    try {
        const pricing::PriceEnvironment exactPrices;  // worker threads start in whatever state
        journal::JournalInfo header;
        header.kind = journal::JournalKind::Pass;
        header.database = store.journalDatabase;
        header.databaseId = firebird::databaseIdentity(session, store.connectionString);
        header.user = job.login.userName;
        header.taxCode = job.change.taxCode;
        header.xjSeries = job.change.xjSeries;
        header.oldRate = job.change.oldRate;
        header.newRate = job.change.newRate;
        header.program = "update-selling-price apply";

        if (const std::string other = job.claimed.claim(header.databaseId, store.named); !other.empty()) {
            outcome.kind = StoreOutcome::Skipped;
            outcome.text = "skipped: the same database as " + other;
            return outcome;
        }
        job.board.status(index, "checking the journals");
        const journal::GuardedStart start = journal::startChange(
            job.journalFolder, session, header, [&](const journal::GuardFinding&) { return job.again; });
        if (!start.journal) {
            outcome.kind = StoreOutcome::Skipped;
            outcome.text = "skipped: " + guardReason(start.finding);
            return outcome;
        }
        std::string found;
        for (const std::string& note : start.finding.notes) found += "; " + note + ": applying";

        update::PassSettings settings;
        settings.oldRateText = job.change.oldRateText;
        settings.newRateText = job.change.newRateText;
        settings.xjSeries = job.change.xjSeries;
        StoreProgress progress(job.board, index, job.change.taxCode);
        const std::filesystem::path journal = start.journal->file();
        const update::PassReport report =
            journal::runJournaledPass(session, qryTemp, settings, progress, *start.journal);
        if (report.outcome == update::PassOutcome::Stopped)
            return fail("stopped: interrupted, nothing changed; journal " + journal.filename().string());
        outcome.kind = StoreOutcome::Applied;
        outcome.changed = report.changed();
        outcome.text = "applied, journal " + journal.filename().string() + found;
        return outcome;
    } catch (const update::UpdateStatementError& e) {
        return fail("update failed, nothing changed: " + oneLine(e.what()));
    } catch (const journal::JournalError& e) {
        return fail("journal failed, nothing changed: " + oneLine(e.what()));
    } catch (const std::exception& e) {
        return fail("failed, nothing changed: " + oneLine(e.what()));
    }
}

std::string question(const ChangeRequest& request, const std::filesystem::path& journalFolder)
{
    std::string text = "Change the selling prices of tax code " + request.change.taxCode + " from " +
                       std::to_string(request.change.oldRate) + "% to " + std::to_string(request.change.newRate) +
                       "%" + (request.change.xjSeries ? " (XJ series)" : "") + " in:\n";
    for (const StoreTarget& store : request.stores)
        text += "  " + store.named + (store.remote ? "" : "  (" + store.connectionString + ")") + "\n";
    text += "Journals go to " + journalFolder.string() + ".\nProceed?";
    return text;
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

int runApply(const CommandLine& line)
{
    const ChangeRequest request = resolveChangeRequest(line);
    requireConsentPossible(line.yes);
    const Login login = findLogin(line.settingsFile);
    const std::filesystem::path folder = journalFolder(line.journalDir, line.settingsFile);

    if (!confirm(question(request, folder), line.yes)) {
        tell("nothing was changed");
        return kFailed;
    }
    stopOnInterrupt();

    std::vector<std::string> names;
    for (const StoreTarget& store : request.stores) names.push_back(store.named);
    std::vector<StoreOutcome> outcomes(request.stores.size());
    {
        ProgressBoard board(names, stderrIsTerminal());
        ClaimedDatabases claimed;
        const ApplyJob job{request.change, login, folder, line.again, board, claimed};
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < request.stores.size();) {
                const auto start = std::chrono::steady_clock::now();
                outcomes[i] = applyToStore(request.stores[i], i, job);
                outcomes[i].seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                board.finished(i, outcomes[i].text);
            }
        };
        const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(line.jobs), request.stores.size());
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(worker);
        worker();
    }

    TextTable table({"STORE", "CHANGED", "SECONDS", "OUTCOME"}, {false, true, true, false});
    bool failed = false, skipped = false;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const StoreOutcome& o = outcomes[i];
        failed = failed || o.kind == StoreOutcome::Failed;
        skipped = skipped || o.kind == StoreOutcome::Skipped;
        table.add({request.stores[i].named, o.kind == StoreOutcome::Applied ? std::to_string(o.changed) : "-",
                   seconds(o.seconds), o.text});
    }
    table.print(stdout);
    std::fflush(stdout);

    tell("journals are in " + folder.string());
    if (skipped && !failed) tell("stores that already had this change were left alone; --again applies it once more");
    if (failed) return kFailed;
    return skipped ? kSkipped : kSuccess;
}

}  // namespace cli
