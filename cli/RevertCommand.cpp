#include "cli/RevertCommand.h"

#include <cstdio>
#include <filesystem>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JournalLocation.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/PathBytes.h"
#include "cli/StoreWork.h"
#include "cli/Terminal.h"
#include "cli/TextTable.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"
#include "journal/Revert.h"
#include "update/CountText.h"

namespace cli {
namespace {

using update::withThousands;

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
    return "Put back " + withThousands(info.changed()) + " prices of " + info.database + " that " +
           shown(info.file.filename()) + " (" + describeChange(info) + ", " + journal::displayTime(info.appliedAt()) +
           ") changed?";
}

int stopped()
{
    tell("stopped: interrupted; nothing was changed");
    return kInterrupted;
}

// What the revert did, in words; its exit status.
int told(const journal::RevertResult& result)
{
    const std::string already = withThousands(result.alreadyReverted) +
                                (result.alreadyReverted == 1 ? " price already held its" : " prices already held their") +
                                " old value";
    if (result.recorded())
        tell("restored " + withThousands(result.restored) + " prices" +
             (result.alreadyReverted ? "; " + already : std::string()) + "; journal " + shown(result.journal));
    else
        tell("nothing to put back: " + already + " (reverted elsewhere, or an older copy of the database put back)" +
             (result.leftAloneCount ? ", the rest changed since" : "") +
             "; nothing was changed, and this revert is not recorded as one");
    if (interrupted()) tell("the interrupt came after the commit: the revert was done");
    if (result.leftAloneCount == 0) return result.recorded() ? kSuccess : kSkipped;

    const std::int64_t left = result.leftAloneCount;
    tell(withThousands(left) + (left == 1 ? " row was" : " rows were") +
         " changed since the pass and left as they are now" +
         (result.leftAlone.size() < static_cast<std::size_t>(left)
              ? " (the first " + withThousands(static_cast<std::int64_t>(result.leftAlone.size())) + " listed)"
              : std::string()) +
         ":");
    TextTable table({"TABLE", "MENU CODE", "CODE", "BEFORE", "AFTER", "NOW"}, {false, false, false, true, true, true});
    for (const journal::LeftAlone& row : result.leftAlone)
        table.add({row.row.table, row.row.menuCode, row.row.code, row.row.before, row.row.after,
                   row.now.empty() ? "(gone)" : row.now});
    table.print(stdout);
    return kPartlyRestored;
}

// Connected, watched: the revert itself and what it says.
int revertOnSession(const CommandLine& line, const std::filesystem::path& file, firebird::DatabaseSession& session,
                    Watchdog::Watch& watch)
{
    journal::RevertResult result;
    try {
        const journal::JournalInfo revertable = journal::checkRevertable(file, session);
        if (interrupted()) return stopped();
        if (!confirm(question(revertable), line.yes)) {
            if (interrupted()) return stopped();
            tell("nothing was changed");
            return kFailed;
        }
        watch.connected();
        result = journal::revertJournal(revertable, session, 10, "update-selling-price revert");
    } catch (const journal::RevertRefused& e) {
        tell(e.what());
        return interrupted() ? kInterrupted : kFailed;
    } catch (const std::exception& e) {
        const std::string why = failureText(e, session, watch, "revert failed");
        tell(why == kStoppedText ? "stopped: interrupted; nothing was changed" : why);
        return interrupted() ? kInterrupted : kFailed;
    }
    const int status = told(result);
    return interrupted() ? kInterrupted : status;
}

}  // namespace

int runRevert(const CommandLine& line)
{
    if (line.settingsFile) requireReadableSettings(*line.settingsFile);
    requireConsentPossible(line.yes);
    const std::filesystem::path file = journalFile(line);
    const Login login = findLogin(line.settingsFile, line.fetchPassword);

    journal::JournalInfo journal;
    try {
        journal = journal::readJournalInfo(file);
    } catch (const journal::JournalError& e) {
        tell(e.what());
        return kFailed;
    }
    if (interrupted()) return stopped();

    Watchdog watchdog(std::chrono::seconds(line.stallTimeoutSeconds), std::chrono::seconds(line.connectTimeoutSeconds));
    const OnInterrupt wakeWatchdog([&watchdog] { watchdog.wake(); });
    int status;
    {
        firebird::DatabaseSession session;
        Watchdog::Watch watch(watchdog, session);
        const std::string refused = connectDatabase(session, login, journal.database, line.connectTimeoutSeconds);
        if (!refused.empty()) {
            const std::string why = refused.substr(refused.find(": ") + 2);
            tell("cannot connect to " + journal.database + ": " + why +
                 (why.find("nothing changed") == std::string::npos ? "; nothing was changed" : ""));
            status = interrupted() ? kInterrupted : kFailed;
        } else if (interrupted()) {
            status = stopped();
        } else {
            status = revertOnSession(line, file, session, watch);
        }
        session.disconnect();  // still watched
    }
    return status;
}

}  // namespace cli
