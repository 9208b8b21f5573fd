#include "cli/RevertCommand.h"

#include <cstdio>
#include <filesystem>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/JournalLocation.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/Terminal.h"
#include "cli/TextTable.h"
#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"
#include "journal/Revert.h"

namespace cli {
namespace {

// A bare file name, as history lists it, is looked for in the journal folder.
std::filesystem::path journalFile(const CommandLine& line)
{
    const std::filesystem::path given = line.journal;
    std::error_code ec;
    std::filesystem::path found = given;
    if (!std::filesystem::exists(given, ec) && !given.has_parent_path()) {
        const std::filesystem::path inFolder = journalFolder(std::nullopt, line.settingsFile) / given;
        if (std::filesystem::exists(inFolder, ec)) found = inFolder;
    }
    // The revert's own journal goes beside it, and its neighbours tell
    // whether it was reverted before: it needs its folder.
    const std::filesystem::path absolute = std::filesystem::absolute(found, ec);
    return ec ? found : absolute;
}

std::string question(const journal::Journal& journal)
{
    const journal::JournalInfo& info = journal.info;
    return "Put back " + std::to_string(journal.rows.size()) + " prices of " + info.database + " that " +
           info.file.filename().string() + " (" + describeChange(info) + ", " + journal::displayTime(info.appliedAt()) +
           ") changed?";
}

}  // namespace

int runRevert(const CommandLine& line)
{
    if (line.settingsFile) requireReadableSettings(*line.settingsFile);
    requireConsentPossible(line.yes);
    const std::filesystem::path file = journalFile(line);
    const Login login = findLogin(line.settingsFile);

    journal::Journal journal;
    try {
        journal = journal::readJournal(file);
    } catch (const journal::JournalError& e) {
        tell(e.what());
        return kFailed;
    }

    firebird::DatabaseSession session;
    try {
        session.connect(connectionParams(login, journal.info.database));
    } catch (const std::exception& e) {
        tell("cannot connect to " + journal.info.database + ": " + oneLine(e.what()) + "; nothing was changed");
        return kFailed;
    }

    journal::RevertResult result;
    try {
        const journal::Journal revertable = journal::checkRevertable(file, session);
        if (!confirm(question(revertable), line.yes)) {
            tell("nothing was changed");
            return kFailed;
        }
        result = journal::revertJournal(revertable, session);
    } catch (const journal::RevertRefused& e) {
        tell(e.what());
        return kFailed;
    } catch (const std::exception& e) {
        tell("revert failed: " + oneLine(e.what()) + "; nothing was changed");
        return kFailed;
    }

    tell("restored " + std::to_string(result.restored) + " prices; journal " + result.journal.string());
    if (result.leftAlone.empty()) return kSuccess;

    const std::size_t left = result.leftAlone.size();
    tell(std::to_string(left) + (left == 1 ? " row was" : " rows were") +
         " changed since the pass and left as they are now:");
    TextTable table({"TABLE", "MENU CODE", "CODE", "BEFORE", "AFTER", "NOW"}, {false, false, false, true, true, true});
    for (const journal::LeftAlone& left : result.leftAlone)
        table.add({left.row.table, left.row.menuCode, left.row.code, left.row.before, left.row.after,
                   left.now.empty() ? "(gone)" : left.now});
    table.print(stdout);
    return kPartlyRestored;
}

}  // namespace cli
