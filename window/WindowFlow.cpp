/*
 * Carries out the window's buttons: reads the boxes, asks, locks the entries, validates, saves,
 * connects, and runs a journaled price change or the undo of one. Work that can fail goes through
 * guarded, which turns exceptions into messages. Window events are handled in the middle of a
 * pass, so handlers can be entered while one is still at work. Three flags govern this:
 * passRunning_ turns such clicks away, stopRequested_ is polled by PassProgress, and
 * closeAfterPass_ puts off closing until the pass has unwound.
 */
#include "window/WindowFlow.h"

#include "firebird/DatabaseAddress.h"
#include "journal/JournalFolder.h"
#include "journal/JournaledPass.h"
#include "platform/NativePath.h"
#include "settings/DatabaseLocation.h"
#include "settings/Validation.h"
#include "journal/Undo.h"
#include "window/ConfirmationText.h"
#include "window/ResultText.h"
#include "window/PassProgress.h"
#include "window/ProgramTitle.h"
#include "window/RepeatQuestion.h"

#include <exception>
#include <initializer_list>

namespace window {
namespace {

const std::string nothingChanged = "No selling price was changed.";

// A failure's message as the operator reads it.
std::string messageOf(const std::exception& e) { return readableText(e.what()); }

} // namespace

// iniFileName_ is built from settingsFolder_. Members are initialised in the order the class
// declares them, so settingsFolder_ has to be declared first.
WindowFlow::WindowFlow(WindowView& view, std::string settingsFolder)
    : view_(view), settingsFolder_(platform::pathFromBytes(settingsFolder)),
      iniFileName_(platform::bytesOfPath(settingsFolder_ / "Update.ini"))
{
}

WindowFlow::~WindowFlow()
{
    // Results go before the session they belong to.
    qryTemp.close();
    qryUpdate.close();
    dbVuraDezter.disconnect();
}

// Runs a handler's body and lets no exception travel on into the toolkit that called the handler.
// By the time a message shows, the body's locals are destroyed, so guards such as Unlock have
// already run.
template <typename Body> void WindowFlow::guarded(Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        view_.failure(failureText(messageOf(e)));
    } catch (...) {
        view_.failure(failureText("Unexpected failure"));
    }
}

void WindowFlow::formCreate()
{
    view_.setTableLabel("");
    guarded([&] {
        // The file is read in full before any box is filled, so a failed read leaves the boxes as
        // they were.
        const settings::Entries e = settings::Settings(iniFileName_).read();
        // The EntryText objects are kept because entriesShown needs them to turn a box's text back
        // into bytes in the entry's own encoding.
        dbPathEntry_ = EntryText(e.dbPath);
        oldRateEntry_ = EntryText(e.oldRate);
        newRateEntry_ = EntryText(e.newRate);
        view_.setEntryText(Entry::DbPath, dbPathEntry_.shown());
        view_.setEntryText(Entry::OldRate, oldRateEntry_.shown());
        view_.setEntryText(Entry::NewRate, newRateEntry_.shown());
        // Outside 0..8 nothing is selected and the list shows no text.
        view_.setTaxCodeIndex(e.taxCodeIndex >= 0 && e.taxCodeIndex <= 8 ? e.taxCodeIndex : -1);
        view_.setXjSeries(e.xjSeries);
    });
}

// Gives the entries as they would be stored: the three texts as bytes in their entry's encoding,
// not as the UTF-8 on screen. An index outside 0 to 8 becomes -1, the same rule formCreate applies
// when reading.
settings::Entries WindowFlow::entriesShown() const
{
    settings::Entries e;
    e.dbPath = dbPathEntry_.bytesFor(view_.entryText(Entry::DbPath));
    e.oldRate = oldRateEntry_.bytesFor(view_.entryText(Entry::OldRate));
    e.newRate = newRateEntry_.bytesFor(view_.entryText(Entry::NewRate));
    const int index = view_.taxCodeIndex();
    e.taxCodeIndex = index >= 0 && index <= 8 ? index : -1;
    e.xjSeries = view_.xjSeries();
    return e;
}

void WindowFlow::Button1Click()
{
    if (passRunning_) return;  // locked during a pass; a face may still deliver a click
    guarded([&] {
        // Stores what the window holds without validating it; the checks come with "Execute".
        settings::Settings(iniFileName_).write(entriesShown());
        view_.information("Setting Saved");
    });
}

void WindowFlow::btnBrowseClick()
{
    if (passRunning_) return;
    guarded([&] {
        // A cancelled dialog gives no folder, and the entry stays as it is.
        if (auto folder = view_.chooseFolder("Choose a directory")) {
            // A chosen folder is stored as the file system names it.
            dbPathEntry_ = EntryText(*folder);
            view_.setEntryText(Entry::DbPath, dbPathEntry_.shown());
        }
    });
}

void WindowFlow::btnCloseClick()
{
    if (passRunning_) {
        // The pass notices after its current row, rolls back, and the
        // Execute handler closes the window once it has unwound.
        stopRequested_ = true;
        closeAfterPass_ = true;
        return;
    }
    closeNow();
}

// Answers whether the window may close at once. During a pass it says no but notes the wish, and
// the handler that started the pass closes the window later.
bool WindowFlow::closeRequested()
{
    if (!passRunning_) return true;
    stopRequested_ = true;
    closeAfterPass_ = true;
    return false;
}

void WindowFlow::closeNow()
{
    guarded([&] {
        qryTemp.close();
        qryUpdate.close();
        dbVuraDezter.disconnect();
    });
    // Outside guarded on purpose: if closing the session fails, the failure is shown and the
    // window still closes.
    view_.closeWindow();
}

void WindowFlow::btnExecuteClick()
{
    // Clicked again while its own pass runs: ignored.
    if (passRunning_) return;
    guarded([&] { executeUpdate(); });
    // Closing waits until executeUpdate has returned, since closeNow disconnects the session the
    // pass was using.
    if (closeAfterPass_) {
        closeAfterPass_ = false;
        closeNow();
    }
}

// The keyboard is parked before the first control is disabled and released after the last one is
// enabled again, so there is no moment when only "Close" is enabled and keys still reach it.
void WindowFlow::lockEntries(bool locked)
{
    // Only "Close" stays enabled, for the mouse: no key may reach it.
    if (locked) view_.parkKeyboard(true);
    for (Control c : {Control::DbPath, Control::Browse, Control::OldRate, Control::NewRate, Control::TaxCode,
                      Control::XjSeries, Control::Execute, Control::SaveSetting, Control::Undo})
        view_.setEnabled(c, !locked);
    if (!locked) view_.parkKeyboard(false);
}

void WindowFlow::executeUpdate()
{
    // Read once: the question names these, everything below uses them,
    // whatever the window shows meanwhile; and the entries are locked until
    // the pass has ended.
    const settings::Entries entries = entriesShown();
    // The question takes the box texts, which are UTF-8, rather than entries.dbPath and the rates,
    // which may hold 8-bit bytes.
    const Confirmation confirmation =
        confirmationOf({view_.entryText(Entry::DbPath), entries.taxCode(), entries.xjSeries,
                        view_.entryText(Entry::OldRate), view_.entryText(Entry::NewRate)});
    if (view_.confirm("Confirm", confirmation.text, confirmation.noIsDefault ? Answer::No : Answer::Yes) == Answer::No)
        return;
    lockEntries(true);
    // Unlocks on every way out of this function, whether by an early return or an exception.
    struct Unlock {
        WindowFlow& flow;
        ~Unlock() { flow.lockEntries(false); }
    } unlock{*this};

    if (!validate(entries)) return;
    // Written after validation, so refused entries do not reach the file from here, and before
    // connecting, so they are kept even when the connection or the pass fails.
    settings::Settings(iniFileName_).write(entries);

    // The folder exactly as typed: only validation looks at it trimmed.
    const std::string database = settings::databaseFileIn(entries.dbPath);
    settings::DatabaseLogin login;
    if (!connectTo(database, login)) return;
    runPass(database, login.userName, entries);
}

// Opens a fresh session and fills login, whose user name goes into the journal header. A failure
// is told to the operator here, so a caller that gets false just returns.
bool WindowFlow::connectTo(const std::string& database, settings::DatabaseLogin& login)
{
    try {
        qryTemp.close();
        qryUpdate.close();
        dbVuraDezter.disconnect();
        // Read inside the try, so settings that cannot be read are reported as a failed connection
        // too.
        login = settings::Settings(iniFileName_).readLogin();
        dbVuraDezter.connect({login.userName, login.password, database});
        return true;
    } catch (const firebird::LoginRefused& e) {
        // This handler has to stand before the general one, which would otherwise take a refused
        // login and leave out the hint about Update.ini.
        view_.information("Database connection failed, with message : " + messageOf(e) +
                          "\nThe login is DB_USER and DB_PASSWORD in Update.ini beside the program.");
    } catch (const std::exception& e) {
        view_.information("Database connection failed, with message : " + messageOf(e));
    }
    return false;
}

void WindowFlow::btnUndoClick()
{
    if (passRunning_) return;
    guarded([&] { undo(); });
    // undo may end by an exception after the operator's "Yes" set the flag. Left set, it would
    // make every later click return at once.
    passRunning_ = false;
    if (closeAfterPass_) {
        closeAfterPass_ = false;
        closeNow();
    }
}

// Lists the journals of the database in the folder box, lets the operator choose one and reverts
// it. Only the folder is validated, because the rates come from the journal and not from the
// boxes.
void WindowFlow::undo()
{
    // The journals of the database the folder entry names, as the window would change it.
    const std::string folder = dbPathEntry_.bytesFor(view_.entryText(Entry::DbPath));
    if (!settings::validateFolder(folder, [&](const std::string& message) { view_.information(message); })) return;
    const std::string database = settings::databaseFileIn(folder);
    settings::DatabaseLogin login;
    if (!connectTo(database, login)) return;
    // Declared before Unlock and so destroyed after it: the controls are released first, then the
    // bar, the label and the session are reset. It also runs when nothing is chosen.
    struct Disconnect {
        WindowFlow& flow;
        ~Disconnect() { flow.resetAfterPass(); }
    } disconnect{*this};

    journal::JournalInfo identity;
    journal::identifyDatabase(identity, dbVuraDezter, database);
    const std::vector<journal::UndoEntry> journals =
        journal::undoList(settingsFolder_ / "journal", dbVuraDezter, identity);
    const std::optional<std::size_t> chosen = view_.chooseJournalToUndo(journals);
    // No value means no choice was made; the range check guards the indexing of journals below.
    if (!chosen || *chosen >= journals.size()) return;

    lockEntries(true);
    struct Unlock {
        WindowFlow& flow;
        ~Unlock() { flow.lockEntries(false); }
    } unlock{*this};
    // The lambda reads stopRequested_ afresh each time it is asked, so a "Close" clicked during
    // the revert is seen after the row in hand.
    PassProgress progress(view_, barMaximum_, [this] { return stopRequested_; });
    const journal::UndoOutcome outcome = journal::undoJournal(
        journals[*chosen].file, dbVuraDezter,
        [&](const std::string& question) {
            if (view_.question(question) != Answer::Yes) return false;
            // From here on "Close" stops the revert, which then changes nothing.
            passRunning_ = true;
            // A stop left over from an earlier pass would otherwise end this one at its first row.
            stopRequested_ = false;
            return true;
        },
        &progress);
    // Cleared before the message, so "Close" no longer asks finished work to stop.
    passRunning_ = false;
    // Stopped by "Close": the window closes, as after a stopped pass, with nothing changed.
    if (!outcome.text.empty() && !closeAfterPass_) view_.information(outcome.text);
}

journal::JournalInfo WindowFlow::journalHeader(const std::string& database, const std::string& userName,
                                               const pricing::RateChange& change)
{
    journal::JournalInfo header;
    // Made absolute, so the recorded path does not depend on the folder the program was started
    // from.
    header.database = platform::bytesOfPath(std::filesystem::absolute(platform::pathFromBytes(database)));
    journal::identifyDatabase(header, dbVuraDezter, database);
    header.user = userName;
    header.program = "window";
    header.change = change;
    return header;
}

// The change was made before (or the database shows it on some prices
// only): true when the operator wants it made again.
bool WindowFlow::repeatConfirmed(const journal::GuardFinding& found)
{
    if (found.verdict == journal::GuardFinding::Verdict::Unreadable) return false;  // said after: nothing to ask
    // Mixed has its own question because it gives the counts of new and old prices; any other
    // verdict that gets here is asked about as a plain repeat.
    const std::string text = found.verdict == journal::GuardFinding::Verdict::Mixed ? mixedQuestion(found)
                                                                                     : repeatQuestion(found.journal);
    return view_.question(text) == Answer::Yes;
}

// Makes the change on the open session and tells the operator how it ended. It catches failures
// itself instead of leaving them to guarded, because it must also disconnect and say that no price
// was changed. Each way of returning closes the session.
void WindowFlow::runPass(const std::string& database, const std::string& userName, const settings::Entries& entries)
{
    PassProgress progress(view_, barMaximum_, [this] { return stopRequested_; });
    update::PassReport report;
    std::string journalName;
    try {
        // The entries' one conversion: a rate validation let through that is
        // no 32-bit integer fails here, changing nothing.
        update::PassSettings change;
        change.change = entries.change();
        change.roundValue = RoundValue;
        const journal::JournalInfo header = journalHeader(database, userName, change.change);
        // The callback asks the operator when the guard finds that the change was made before; a
        // "No" comes back as a start without a journal.
        const journal::GuardedStart start =
            journal::startChange(settingsFolder_ / "journal", dbVuraDezter, header,
                                 [&](const journal::GuardFinding& found) { return repeatConfirmed(found); });
        // Without a journal no pass runs. A declined repeat gets no message, since the operator
        // has just answered.
        if (!start.journal) {
            if (start.finding.verdict == journal::GuardFinding::Verdict::Running)
                view_.information(runningMessage(start.finding.running));
            if (start.finding.verdict == journal::GuardFinding::Verdict::Unreadable)
                view_.information(unreadableMessage(start.finding));
            dbVuraDezter.disconnect();
            return;
        }
        for (const std::string& note : start.finding.notes) view_.information(applyingMessage(note));
        passRunning_ = true;
        stopRequested_ = false;
        // Copied out because start ends with the try block, while the result text needs the name
        // after it.
        journalName = platform::bytesOfPath(start.journal->file().filename());
        report = journal::runJournaledPass(dbVuraDezter, change, progress, *start.journal);
    } catch (const update::UpdateStatementError& e) {
        passRunning_ = false;
        dbVuraDezter.disconnect();
        view_.information("Selling Price update failed, with message : " + messageOf(e) + "\n" + nothingChanged);
        return;
    } catch (const std::exception& e) {
        passRunning_ = false;
        dbVuraDezter.disconnect();
        view_.failure(failureText(messageOf(e)) + "\n" + nothingChanged);
        return;
    }
    passRunning_ = false;
    // A stop is only ever requested together with closeAfterPass_, so no message is shown and
    // btnExecuteClick closes the window next.
    if (report.outcome == update::PassOutcome::Stopped) {
        dbVuraDezter.disconnect();
        return;
    }
    // Shown before the reset, so the bar and the last table's name still stand when the message
    // appears.
    view_.information(resultText(report, journalName));
    resetAfterPass();
}

// Brings the window and the session back to their idle state, after a completed pass and at the
// end of undo.
void WindowFlow::resetAfterPass()
{
    view_.setProgress(0);
    view_.setTableLabel("");
    qryTemp.close();
    qryUpdate.close();
    dbVuraDezter.disconnect();
}

bool WindowFlow::validate() { return validate(entriesShown()); }

// Takes the entries as a parameter so that executeUpdate checks the very copy it goes on to save
// and use, not a second reading of the window.
bool WindowFlow::validate(const settings::Entries& entries)
{
    const settings::RateEntries rates{entries.dbPath, entries.oldRate, entries.newRate};
    return settings::validateEntries(rates, [&](const std::string& message) { view_.information(message); });
}

} // namespace window
