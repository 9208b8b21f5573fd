/*
 * Decides whether a pass may start by weighing the folder's journals against prices sampled from
 * the database. checkChange reaches the verdict; startChange runs it under the journal lock, asks
 * the operator about verdicts that may be overridden, and creates the journal before the lock
 * goes. findAppliedChange reuses the verdict for a plain question, and the remaining functions put
 * findings into words.
 */
#include "journal/RepeatGuard.h"

#include "journal/FileAccess.h"
#include "journal/JournalFolder.h"
#include "journal/JournalLock.h"
#include "journal/JournalReader.h"
#include "journal/RunningMark.h"

namespace journal {
namespace {

std::string journalOf(const JournalInfo& journal)
{
    return "the journal of " + displayTime(journal.appliedAt()) + " (" + journal.file.filename().string() + ")";
}

// A pass whose journal may tell whether the change is there: one that took
// effect (or may have), having changed prices or found them changed.
bool tells(const JournalInfo& journal, const JournalInfo& change)
{
    if (journal.kind != JournalKind::Pass || !sameChange(journal, change)) return false;
    // A pass that neither changed a price nor found one changed is no evidence either way,
    // whatever its state.
    if (journal.listedTotal() == 0 && journal.alreadyChangedTotal() == 0) return false;
    return journal.state == JournalState::Committed || journal.state == JournalState::Pending ||
           journal.state == JournalState::Reverted;
}

}  // namespace

GuardFinding checkChange(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                         const JournalInfo& change)
{
    GuardFinding finding;
    JournalListing listing = listJournals(folder);
    // Running marks come before unreadable journals: a Running verdict cannot be overridden, while
    // Unreadable can, so the order keeps an operator from agreeing past a live pass.
    for (const JournalInfo& journal : listing.journals)
        if (journal.running && sameChange(journal, change)) {
            finding.verdict = GuardFinding::Verdict::Running;
            finding.running = journal;
            return finding;
        }
    // Any journal, of any database: what it would say is not known.
    if (!listing.unreadableJournals.empty()) {
        finding.verdict = GuardFinding::Verdict::Unreadable;
        finding.journal.file = listing.unreadableJournals.front().file;
        finding.unreadable = listing.unreadableJournals.front().why;
        return finding;
    }
    // Settles pending journals in the listing itself, so it has to come before the loop, where
    // tells() and inEffect() read the states. One that stays Pending is still looked at.
    resolvePending(listing, change, connected);

    for (const JournalInfo& journal : listing.journals) {  // newest first
        if (!tells(journal, change)) continue;
        // Needs the whole listing, since a revert is recorded in a journal of its own.
        const bool saysInEffect = inEffect(journal, listing.journals);
        // With no listed rows there is nothing to sample; the empty result then falls through to
        // the journal's own word below.
        const DatabaseShows shows = journal.listedTotal() > 0
                                        ? whatTheDatabaseShows(connected, sampleRows(journal, kSampleRows))
                                        : DatabaseShows{};
        finding.journal = journal;
        finding.shows = shows;
        if (shows.mixed()) {
            finding.verdict = GuardFinding::Verdict::Mixed;
            return finding;
        }
        // The database outranks the journal: new prices count as in effect even where the journal
        // says reverted, and the note records the contradiction.
        if (shows.allNew()) {
            if (!saysInEffect)
                finding.notes.push_back(journalOf(journal) + " says " + stateName(journal.state) +
                                        ", but the database holds its new prices");
            finding.verdict = GuardFinding::Verdict::InEffect;
            return finding;
        }
        // Old prices clear this journal but not the search, since an older pass of the same change
        // may still show. The note outlives the loop and reaches the caller even with a Clear
        // verdict.
        if (shows.allOld()) {
            if (saysInEffect)
                finding.notes.push_back(journalOf(journal) + " says applied, but the database holds the old prices");
            continue;
        }
        // No row tells (each changed since, or none listed): the journal's word stands.
        if (saysInEffect) {
            finding.verdict = GuardFinding::Verdict::InEffect;
            return finding;
        }
    }
    // The loop leaves the last journal it looked at in the finding; a Clear verdict must not name
    // one.
    finding.journal = {};
    finding.shows = {};
    return finding;
}

GuardedStart startChange(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                         const JournalInfo& change, const RepeatAnyway& repeatAnyway)
{
    // What the operator agreed to repeat; the folder is looked at again
    // afterwards, and anything else found then is asked about anew.
    std::optional<std::pair<GuardFinding::Verdict, std::filesystem::path>> agreed;
    // Each turn takes the lock afresh and checks from the start, so an answer given while the
    // folder was unlocked never stands on an old finding.
    for (;;) {
        JournalLock lock(folder, databaseKey(change));
        runningPasses(folder, true);  // marks left by programs that died go
        GuardedStart start;
        start.finding = checkChange(folder, connected, change);
        const GuardFinding& found = start.finding;
        switch (found.verdict) {
        case GuardFinding::Verdict::Running: return start;
        case GuardFinding::Verdict::InEffect:
        case GuardFinding::Verdict::Mixed:
        case GuardFinding::Verdict::Unreadable:
            // Leaves the switch, not the loop, and goes on to create the journal. Agreement covers
            // one verdict on one file: after a yes to InEffect for journal A, finding InEffect for
            // journal B asks again.
            if (agreed && *agreed == std::pair(found.verdict, found.journal.file)) break;
            // The operator may take long to answer, and other programs need the lock meanwhile.
            lock.unlock();
            if (!repeatAnyway(found)) return start;
            agreed.emplace(found.verdict, found.journal.file);
            continue;
        case GuardFinding::Verdict::Clear: break;
        }
        // Made while the lock is still held; a check by another program under the same lock comes
        // either before this or after it.
        start.journal = std::make_unique<JournalWriter>(folder, change);
        return start;
    }
}

std::optional<JournalInfo> findAppliedChange(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                                             const JournalInfo& change)
{
    // Running, Mixed and Unreadable also give nothing here, so an empty answer does not prove that
    // the change was never made.
    const GuardFinding finding = checkChange(folder, connected, change);
    if (finding.verdict == GuardFinding::Verdict::InEffect) return finding.journal;
    return std::nullopt;
}

std::string runningSince(const JournalInfo& running)
{
    const std::string by = running.program.empty()       ? "another program"
                           : running.program == "window" ? "the window"
                                                         : running.program;
    // Process 0 means unknown. With process 7 on host till2 this gives "process 7 on till2", with
    // the host alone "on till2", and with neither the brackets are dropped.
    std::string where = running.process ? "process " + std::to_string(running.process) : std::string();
    if (!running.host.empty()) where += (where.empty() ? "on " : " on ") + running.host;
    return "since " + displayTime(running.started) + ", by " + by + (where.empty() ? "" : " (" + where + ")");
}

std::string runningText(const JournalInfo& running)
{
    return std::string(running.kind == JournalKind::Revert ? "being reverted" : "being made") + " right now, " +
           runningSince(running);
}

std::string mixedText(const GuardFinding& finding)
{
    const DatabaseShows& shows = finding.shows;
    return journalOf(finding.journal) + " says applied, but the database holds its new prices on " +
           std::to_string(shows.newPrices) + " and its old prices on " + std::to_string(shows.oldPrices) + " of " +
           std::to_string(shows.looked()) + " prices looked at";
}

std::string unreadableText(const GuardFinding& finding)
{
    return "cannot tell whether this change was made: " + files::bytesOf(finding.journal.file.filename()) +
           " cannot be read (" + finding.unreadable + "); move or mend it";
}

}  // namespace journal
