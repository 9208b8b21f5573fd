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

std::string question(const journal::JournalInfo& info)
{
    return "Put back " + std::to_string(info.changed()) + " prices of " + info.database + " that " +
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

    journal::JournalInfo told;
    try {
        told = journal::readJournalInfo(file);
    } catch (const journal::JournalError& e) {
        tell(e.what());
        return kFailed;
    }

    firebird::DatabaseSession session;
    try {
        session.connect(connectionParams(login, told.database));
    } catch (const std::exception& e) {
        tell("cannot connect to " + told.database + ": " + oneLine(e.what()) + "; nothing was changed");
        return kFailed;
    }

    journal::RevertResult result;
    try {
        const journal::JournalInfo revertable = journal::checkRevertable(file, session);
        if (!confirm(question(revertable), line.yes)) {
            tell("nothing was changed");
            return kFailed;
        }
        result = journal::revertJournal(revertable, session, 10, "update-selling-price revert");
    } catch (const journal::RevertRefused& e) {
        tell(e.what());
        return kFailed;
    } catch (const std::exception& e) {
        tell("revert failed: " + oneLine(e.what()) + "; nothing was changed");
        return kFailed;
    }

    const std::string already = std::to_string(result.alreadyReverted) +
                                (result.alreadyReverted == 1 ? " price already held its" : " prices already held their") +
                                " old value";
    if (result.recorded())
        tell("restored " + std::to_string(result.restored) + " prices" +
             (result.alreadyReverted ? "; " + already : std::string()) + "; journal " + result.journal.string());
    else
        tell("nothing to put back: " + already + " (reverted elsewhere, or an older copy of the database put back)" +
             (result.leftAloneCount ? ", the rest changed since" : "") +
             "; nothing was changed, and this revert is not recorded as one");
    if (result.leftAloneCount == 0) return result.recorded() ? kSuccess : kSkipped;

    const std::int64_t left = result.leftAloneCount;
    tell(std::to_string(left) + (left == 1 ? " row was" : " rows were") +
         " changed since the pass and left as they are now" +
         (result.leftAlone.size() < static_cast<std::size_t>(left)
              ? " (the first " + std::to_string(result.leftAlone.size()) + " listed)"
              : std::string()) +
         ":");
    TextTable table({"TABLE", "MENU CODE", "CODE", "BEFORE", "AFTER", "NOW"}, {false, false, false, true, true, true});
    for (const journal::LeftAlone& row : result.leftAlone)
        table.add({row.row.table, row.row.menuCode, row.row.code, row.row.before, row.row.after,
                   row.now.empty() ? "(gone)" : row.now});
    table.print(stdout);
    return kPartlyRestored;
}

}  // namespace cli
