#include "cli/HistoryCommand.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/JournalLocation.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/TextTable.h"
#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "journal/JournalFolder.h"
#include "journal/RepeatGuard.h"

namespace cli {
namespace {

// Asks each database that has pending passes; false when any could not be asked.
bool resolvePendingPasses(journal::JournalListing& listing, const Login& login)
{
    std::map<std::string, std::string> databases;  // identity -> how to reach it
    for (const journal::JournalInfo& info : listing.journals)
        if (info.state == journal::JournalState::Pending) databases.emplace(info.databaseId, info.database);

    bool allAsked = true;
    for (const auto& [databaseId, database] : databases) {
        try {
            firebird::DatabaseSession session;
            session.connect(connectionParams(login, database));
            const std::string reached = firebird::databaseIdentity(session, database);
            if (reached != databaseId)
                throw std::runtime_error(database + " is now the database " + reached + ", not " + databaseId);
            journal::resolvePending(listing, databaseId, session);
        } catch (const std::exception& e) {
            tell("cannot check the pending passes of " + database + ": " + oneLine(e.what()) +
                 "; they are listed as pending");
            allAsked = false;
        }
    }
    return allAsked;
}

std::string outcomeOf(const journal::JournalInfo& info, const std::vector<journal::JournalInfo>& all)
{
    if (info.running && info.state == journal::JournalState::Incomplete)
        return "running: " + journal::runningText(info);
    std::string text = journal::stateName(info.state);
    if (info.foundChanged() > 0)
        text += " (" + std::to_string(info.foundChanged()) + " prices already had this change)";
    // Its revert was reverted in turn: the pass's prices are back.
    if (info.state == journal::JournalState::Reverted && journal::inEffect(info, all))
        return "in effect again (" + text + " by " + info.stateNote + ", which was undone)";
    if (info.stateNote.empty()) return text;
    switch (info.state) {
    case journal::JournalState::RolledBack: return text + ": " + oneLine(info.stateNote);
    case journal::JournalState::Reverted: return text + " by " + info.stateNote;
    default: return text + " (" + oneLine(info.stateNote) + ")";
    }
}

}  // namespace

int runHistory(const CommandLine& line)
{
    if (line.settingsFile) requireReadableSettings(*line.settingsFile);
    const std::filesystem::path folder = journalFolder(line.journalDir, line.settingsFile);
    journal::JournalListing listing = journal::listJournals(folder);
    if (listing.journals.empty() && listing.unreadable.empty()) {
        tell("no journals in " + folder.string());
        return kSuccess;
    }
    const bool allAsked = resolvePendingPasses(listing, findLogin(line.settingsFile));
    
    std::printf("journals in %s\n", folder.string().c_str());
    TextTable table({"WHEN", "DATABASE", "CHANGE", "ROWS", "JOURNAL", "OUTCOME"},
                    {false, false, false, true, false, false});
    // A pass that ended before its trailer was written knows nothing of itself.
    auto known = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    for (const journal::JournalInfo& info : listing.journals)
        table.add({known(journal::displayTime(info.started)), known(info.database),
                   info.started.empty() ? "-" : describeChange(info), std::to_string(info.pricesChanged()),
                   info.file.filename().string(), outcomeOf(info, listing.journals)});
    table.print(stdout);
    // Listed, but no reason to fail: a file that is no journal stays in the folder.
    for (const std::string& why : listing.unreadable) std::printf("unreadable: %s\n", oneLine(why).c_str());
    return allAsked ? kSuccess : kFailed;
}

}  // namespace cli
