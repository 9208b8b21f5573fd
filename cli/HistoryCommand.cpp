/*
 * Lists the journals of one folder as a table or as CSV. Journals still pending are first settled
 * by asking their databases, one connection per database, and the listing is updated in place
 * before anything is printed. A database that cannot be asked leaves its passes pending and turns
 * the exit status to failed, but the list is still printed. The outcome text is shared by both
 * formats.
 */
#include "cli/HistoryCommand.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JournalLocation.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/PathBytes.h"
#include "cli/StoreWork.h"
#include "cli/TextTable.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "journal/Csv.h"
#include "journal/JournalFolder.h"
#include "journal/JournalText.h"
#include "journal/RepeatGuard.h"
#include "update/CountText.h"

namespace cli {
namespace {

// Asks each database that has pending passes; false when any could not be asked.
bool resolvePendingPasses(journal::JournalListing& listing, const CommandLine& line)
{
    // Several pending journals of one database need a single connection: emplace keeps the first
    // one met, and resolvePending is given the whole listing.
    std::map<std::string, journal::JournalInfo> databases;  // identity -> a pending journal of it
    for (const journal::JournalInfo& info : listing.journals)
        if (info.state == journal::JournalState::Pending) databases.emplace(info.databaseId, info);
    // Returning before findLogin means that a history without pending passes needs no login and
    // reads no password.
    if (databases.empty()) return true;
    const Login login = findLogin(line.settingsFile, line.fetchPassword);

    // Asking a database is all of it "connecting": the connect limit holds.
    Watchdog watchdog(std::chrono::seconds(line.stallTimeoutSeconds), std::chrono::seconds(line.connectTimeoutSeconds));
    // Declared after the watchdog, so it is destroyed first: the interrupt action holds a
    // reference to the watchdog and must be gone before it.
    const OnInterrupt wakeWatchdog([&watchdog] { watchdog.wake(); });
    bool allAsked = true;
    for (const auto& [databaseId, pending] : databases) {
        // Leaves `allAsked` as it is; runHistory checks for the interrupt before it looks at the
        // result.
        if (interrupted()) break;
        const std::string& database = pending.database;
        firebird::DatabaseSession session;
        // Also declared after what it refers to, so that the watch ends before the session is
        // destroyed.
        Watchdog::Watch watch(watchdog, session);
        std::string why = connectDatabase(session, login, database, line.connectTimeoutSeconds);
        if (why.empty()) {
            try {
                journal::JournalInfo reached;
                // The same address may lead to another database by now, for instance after a file
                // was replaced. Its answer would say nothing about these passes, so the identities
                // are compared before anything is resolved. The exception is caught just below and
                // fails this database only.
                journal::identifyDatabase(reached, session, database);
                if (!journal::sameDatabase(reached, pending))
                    throw std::runtime_error(database + " is now the database " + reached.databaseId + ", not " +
                                             databaseId);
                journal::resolvePending(listing, reached, session);
            } catch (const std::exception& e) {
                why = failureText(e, session, watch, "failed");
            }
        }
        // Comes after failureText, which is still given the session, and is reached on success and
        // failure alike.
        session.disconnect();
        if (!why.empty()) {
            tell("cannot check the pending passes of " + database + ": " + why + "; they are listed as pending");
            allAsked = false;
        }
    }
    return allAsked;
}

std::string outcomeOf(const journal::JournalInfo& info, const std::vector<journal::JournalInfo>& all)
{
    // Tested first: an incomplete journal whose pass is still running is not a pass that was cut
    // short.
    if (info.running && info.state == journal::JournalState::Incomplete)
        return "running: " + journal::runningText(info);
    std::string text = journal::stateName(info.state);
    // A revert's rows found so hold their old price again.
    if (info.alreadyChangedTotal() > 0)
        text += " (" + update::withThousands(info.alreadyChangedTotal()) +
                (info.kind == journal::JournalKind::Revert ? " prices already held their old price)"
                                                           : " prices already had this change)");
    // Its revert was reverted in turn: the pass's prices are back.
    if (info.state == journal::JournalState::Reverted && journal::inEffect(info, all))
        return "in effect again (" + text + " by " + info.stateNote + ", which was undone)";
    // From here on the note only adds detail, and its meaning depends on the state: a reason after
    // a rollback, the reverting journal after a revert, a remark in brackets otherwise.
    if (info.stateNote.empty()) return text;
    switch (info.state) {
    case journal::JournalState::RolledBack: return text + ": " + oneLine(info.stateNote);
    case journal::JournalState::Reverted: return text + " by " + info.stateNote;
    default: return text + " (" + oneLine(info.stateNote) + ")";
    }
}

void printTable(const journal::JournalListing& listing, const std::filesystem::path& folder)
{
    std::printf("journals in %s\n", terminalText(shown(folder)).c_str());
    TextTable table({"WHEN", "DATABASE", "CHANGE", "ROWS", "RUN", "JOURNAL", "OUTCOME"},
                    {false, false, false, true, false, false, false});
    // A pass that ended before its trailer was written knows nothing of itself.
    auto known = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    for (const journal::JournalInfo& info : listing.journals) {
        // With a store name the database follows in brackets; without one the database stands
        // alone, or "-" if that is unknown too.
        const std::string database = info.store.empty() ? known(info.database) : info.store + " (" + info.database + ")";
        // An empty start time marks a journal whose details are unknown, so the change is shown as
        // "-" instead of being described from unset values.
        table.add({known(journal::displayTime(info.started)), database,
                   info.started.empty() ? "-" : journal::describeChange(info), update::withThousands(info.inEffectTotal()),
                   known(info.run.id), shown(info.file.filename()), outcomeOf(info, listing.journals)});
    }
    table.print(stdout);
    // Listed, but no reason to fail: a file that is no journal stays in the folder.
    for (const std::string& why : listing.unreadable) std::printf("unreadable: %s\n", terminalText(oneLine(why)).c_str());
}

// For scripts: one record per journal, the change in fields of its own, the
// journal's own time stamps. Unreadable journals are told on stderr.
void printCsv(const journal::JournalListing& listing)
{
    // The names must keep the order of the fields in the records below: thirteen of each.
    std::string out = journal::csvRecord({"started", "store", "database", "kind", "tax_code", "xj_series", "old_rate",
                                          "new_rate", "reverts", "changed", "journal", "outcome", "run"});
    for (const journal::JournalInfo& info : listing.journals) {
        const bool pass = info.kind == journal::JournalKind::Pass;
        const bool known = !info.started.empty();
        // A revert's change is its pass's: its own fields stay empty.
        const pricing::RateChange::Fields change = known && pass ? info.change.fields() : pricing::RateChange::Fields{};
        // Unlike the table, which shows file names under a folder line, a record gives the
        // journal's path, since no such line is printed for scripts.
        out += journal::csvRecord({info.started, info.store, info.database, known ? (pass ? "pass" : "revert") : "",
                                   change.taxCode, change.xjSeries, change.oldRate, change.newRate, info.reverts,
                                   std::to_string(info.inEffectTotal()), shown(info.file), outcomeOf(info, listing.journals),
                                   info.run.id});
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    for (const std::string& why : listing.unreadable) tell("unreadable: " + oneLine(why));
}

}  // namespace

int runHistory(const CommandLine& line)
{
    if (line.settingsFile) requireReadableSettings(*line.settingsFile);
    const std::filesystem::path folder = journalFolder(line.journalDir, line.settingsFile);
    tellJournalFolder(line.journalDir, line.settingsFile);
    journal::JournalListing listing = journal::listJournals(folder);
    const bool csv = line.csv.has_value();
    // With --csv the header is still written, so a script gets a valid file with no records. A
    // folder with only unreadable journals goes on, so that they are reported.
    if (listing.journals.empty() && listing.unreadable.empty()) {
        if (csv) printCsv(listing);
        tell("no journals in " + shown(folder));
        return kSuccess;
    }
    const bool allAsked = resolvePendingPasses(listing, line);
    // Checked before printing: some databases may not have been asked, so no list is printed at
    // all.
    if (interrupted()) {
        tell("stopped: interrupted");
        return kInterrupted;
    }
    if (csv) printCsv(listing);
    else printTable(listing, folder);
    return allAsked ? kSuccess : kFailed;
}

}  // namespace cli
