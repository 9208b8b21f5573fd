/*
 * Reverts one journal in a fixed order: find the file, read from it which database to open,
 * connect under the watchdog, check the journal against that database, ask, and only then write. A
 * step before revertJournal can end the command with nothing changed, and the interrupt flag is
 * looked at along the way. revertOnSession does the part that needs a connection, and told turns
 * its result into messages and an exit status. With --run the whole command goes to runRevertRun
 * instead.
 */
#include "cli/RevertCommand.h"

#include <cstdio>
#include <filesystem>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JournalLocation.h"
#include "cli/LeftAlone.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/PathBytes.h"
#include "cli/RevertRunCommand.h"
#include "cli/RunId.h"
#include "cli/StoreWork.h"
#include "cli/Terminal.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"
#include "journal/JournalText.h"
#include "journal/Revert.h"

namespace cli {
namespace {

int stopped()
{
    tell("stopped: interrupted; nothing was changed");
    return kInterrupted;
}

// What the revert did, in words; its exit status.
int told(const journal::RevertResult& result)
{
    tell(journal::revertOutcomeText(result));
    if (interrupted()) tell("the interrupt came after the commit: the revert was done");
    if (result.leftAloneCount == 0) return result.recorded() ? kSuccess : kSkipped;

    listLeftAlone(result);
    return kPartlyRestored;
}

// Connected, watched: the revert itself and what it says.
int revertOnSession(const CommandLine& line, const std::filesystem::path& file, firebird::DatabaseSession& session,
                    Watchdog::Watch& watch)
{
    journal::RevertResult result;
    try {
        // The check needs the open session and comes before the question, because the question is
        // worded from what it returns.
        const journal::JournalInfo revertable = journal::checkRevertable(file, session);
        if (!revertable.checkedSealed)
            tell(shown(revertable.file.filename()) +
                 " has no digest (it was written before journals were sealed): its rows were checked against its "
                 "change, but an edit within a price's rounding step could not be seen");
        if (interrupted()) return stopped();
        if (!confirm(journal::revertQuestion(revertable), line.yes)) {
            // A no and an interrupted question both arrive here as false; the flag tells them
            // apart.
            if (interrupted()) return stopped();
            tell("nothing was changed");
            return kFailed;
        }
        watch.connected();
        result = journal::revertJournal(revertable, session, 10, "update-selling-price revert", newRun());
    } catch (const journal::RevertRefused& e) {
        tell(e.what());
        return interrupted() ? kInterrupted : kFailed;
    } catch (const std::exception& e) {
        const std::string why = failureText(e, session, watch, "revert failed");
        // The bare stop text is replaced by one that also says nothing was changed; other failures
        // go out as failureText words them.
        tell(why == kStoppedText ? "stopped: interrupted; nothing was changed" : why);
        return interrupted() ? kInterrupted : kFailed;
    }
    const int status = told(result);
    // told has already reported what was restored; an interrupt nevertheless decides the exit
    // status, even over kPartlyRestored.
    return interrupted() ? kInterrupted : status;
}

}  // namespace

int runRevert(const CommandLine& line)
{
    if (line.run) return runRevertRun(line);
    if (line.settingsFile) requireReadableSettings(*line.settingsFile);
    requireConsentPossible(line.yes);
    const std::filesystem::path file = journalNamed(line.journal, line.journalDir, line.settingsFile);
    tell("reverting " + shown(file));
    const Login login = findLogin(line.settingsFile, line.fetchPassword);

    journal::JournalInfo journal;
    try {
        // Read here without a connection, since the database to connect to is known only from the
        // journal itself; checkRevertable takes the file again once connected.
        journal = journal::readJournalInfo(file);
    } catch (const journal::JournalError& e) {
        tell(e.what());
        return kFailed;
    }
    // Its rows alone (the "#" records cut off, or a pass not yet at its commit) name no database.
    if (journal.database.empty()) {
        tell(shown(file) + " has no #journal records saying which database its pass changed: its pass is still "
                           "at work, it stopped before its commit (a power cut, a kill) and changed nothing, or its "
                           "records were cut off; nothing was changed");
        return kFailed;
    }
    if (interrupted()) return stopped();

    Watchdog watchdog(std::chrono::seconds(line.stallTimeoutSeconds), std::chrono::seconds(line.connectTimeoutSeconds));
    // Declared after the watchdog it refers to, so it is destroyed first and its reference stays
    // valid for its whole life.
    const OnInterrupt wakeWatchdog([&watchdog] { watchdog.wake(); });
    int status;
    {
        firebird::DatabaseSession session;
        Watchdog::Watch watch(watchdog, session);
        const std::string refused = connectDatabase(session, login, journal.database, line.connectTimeoutSeconds);
        if (!refused.empty()) {
            const std::string why = refused.substr(refused.find(": ") + 2);
            // The ending is left off when the reason already contains "nothing changed", so the
            // message does not say it twice.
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
