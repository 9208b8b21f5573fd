/*
 * Words the journals of one database for an undo list, and runs a single revert whose result comes
 * back as text. undoList has pending journals decided by the database before it words any outcome,
 * since each entry is judged against the whole listing. undoJournal checks, asks, then reverts,
 * and turns a refusal or failure into the text to show. The helpers only build wording and keep no
 * state.
 */
#include "journal/Undo.h"

#include <algorithm>

#include "journal/JournalFolder.h"
#include "journal/JournalText.h"
#include "journal/Revert.h"
#include "journal/RepeatGuard.h"
#include "update/CountText.h"

namespace journal {
namespace {

std::string outcomeOf(const JournalInfo& info, const std::vector<JournalInfo>& all)
{
    // Asked before the state, so an Incomplete journal is called rolled back only once a pass
    // still at work is ruled out.
    if (info.running) return "running";
    switch (info.state) {
    case JournalState::Incomplete:
    case JournalState::RolledBack: return "rolled back";
    case JournalState::Pending: return "pending";
    case JournalState::Committed:
    case JournalState::Reverted: break;
    }
    // The stored state does not settle these two: whether the change still holds depends on the
    // other journals in `all`.
    return inEffect(info, all) ? "applied" : "reverted";
}

// The command line's lower-case words begin a line in a box.
std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Trailing breaks go first, so no "; " is left dangling: "a\r\nb\n" becomes "a; b".
std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string line;
    for (const char c : text) {
        if (c == '\n') line += "; ";
        else if (c != '\r') line += c;
    }
    return line;
}

std::string doneText(const RevertResult& result)
{
    std::string text = capitalised(revertOutcomeText(result));
    if (result.leftAloneCount == 0) return text;
    text += "\n" + leftAloneText(result);
    std::size_t listed = 0;
    for (const LeftAlone& left : result.leftAlone) {
        // The increment also happens on the round that breaks, so `listed` ends at 21 when 20 rows
        // were written.
        if (listed++ == kListedInUndoText) break;
        text += "\n" + left.row.table + " " + left.row.menuCode + " / " + left.row.code + ": " + left.row.before +
                " -> " + left.row.after + ", now " + (left.now.empty() ? "gone" : left.now);
    }
    // The cap takes that extra step back: with 25 rows left alone, 25 - min(21, 20) gives "(5
    // more)".
    if (const std::int64_t more = result.leftAloneCount - std::int64_t(std::min(listed, kListedInUndoText)); more > 0)
        text += "\n(" + update::withThousands(more) + " more)";
    return text;
}

}  // namespace

std::vector<UndoEntry> undoList(const std::filesystem::path& folder, firebird::DatabaseSession& connected,
                                const JournalInfo& database)
{
    JournalListing listing = listJournals(folder);
    // Updates the listing in place, so it must come before the loop reads any state.
    resolvePending(listing, database, connected);
    std::vector<UndoEntry> entries;
    for (const JournalInfo& info : listing.journals) {
        if (!sameDatabase(info, database)) continue;
        UndoEntry entry;
        entry.file = info.file;
        entry.when = displayTime(info.started);
        entry.change = describeChange(info);
        entry.prices = update::withThousands(info.inEffectTotal());
        entry.outcome = outcomeOf(info, listing.journals);
        entry.program = info.program;
        entry.host = info.host;
        // Compares with the exact word outcomeOf returns; rewording it there alone would make
        // every entry impossible to undo.
        entry.undoable = entry.outcome == "applied" &&
                         std::none_of(listing.journals.begin(), listing.journals.end(),
                                      [&](const JournalInfo& other) { return other.running && sameChange(other, info); });
        entries.push_back(std::move(entry));
    }
    return entries;
}

UndoOutcome undoJournal(const std::filesystem::path& file, firebird::DatabaseSession& connected,
                        const UndoAgreed& agreed, update::PassObserver* progress, const std::string& program,
                        int lockWaitSeconds)
{
    UndoOutcome outcome;
    try {
        const JournalInfo revertable = checkRevertable(file, connected);
        // Declining leaves `changed` false and the text empty, which is how a caller tells it from
        // a refusal.
        if (!agreed(revertQuestion(revertable))) return outcome;
        const RevertResult result = revertJournal(revertable, connected, lockWaitSeconds, program, {}, progress);
        outcome.changed = result.recorded();
        outcome.text = doneText(result);
    } catch (const RevertRefused& e) {
        outcome.text = e.what();
    } catch (const std::exception& e) {
        // `changed` stays false here even when the commit's fate is unknown, so only the text
        // tells the two cases apart.
        outcome.text = connected.commitOutcomeUnknown()
                           ? "The connection was lost during the commit (" + oneLine(e.what()) +
                                 "): whether the prices were put back is not known; the journal stays pending."
                           : "Revert failed, nothing changed: " + oneLine(e.what());
    }
    return outcome;
}

}  // namespace journal
