#include "journal/JournalFolder.h"

#include <algorithm>
#include <map>

#include "firebird/DatabaseAddress.h"
#include "journal/DatabaseShows.h"
#include "journal/JournalReader.h"
#include "journal/JournalRecords.h"
#include "journal/RunningMark.h"

namespace journal {
namespace {

// Rows of a pending journal looked up in the database at a time.
constexpr std::size_t kRowsPerLook = 256;

// Declared ahead because it and revertInEffect call each other.
bool inEffect(const JournalInfo& journal, const std::vector<JournalInfo>& all, int depth);

// The result points into `all` and is valid only while that vector is unchanged. Each step to a
// further revert adds one to `depth`.
const JournalInfo* revertInEffect(const JournalInfo& journal, const std::vector<JournalInfo>& all, int depth)
{
    const std::string name = journal.file.filename().string();
    for (const JournalInfo& other : all)
        if (other.kind == JournalKind::Revert && other.reverts == name && inEffect(other, all, depth + 1))
            return &other;
    return nullptr;
}

bool inEffect(const JournalInfo& journal, const std::vector<JournalInfo>& all, int depth)
{
    // Past the limit a journal counts as not in effect, which also ends journals that revert each
    // other in a circle.
    if (depth > kMaxRevertDepth) return false;
    switch (journal.state) {
    case JournalState::Incomplete:
    case JournalState::RolledBack: return false;
    case JournalState::Pending:
    // If R1 reverts pass P and R2 reverts R1, then R2 is in effect, so R1 is not, and P is in
    // effect again.
    case JournalState::Committed: return revertInEffect(journal, all, depth) == nullptr;
    case JournalState::Reverted: {
        // Back in effect only when every revert journal of it was undone in turn.
        const std::string name = journal.file.filename().string();
        const bool anyRevert = std::any_of(all.begin(), all.end(), [&](const JournalInfo& other) {
            return other.kind == JournalKind::Revert && other.reverts == name;
        });
        // With no revert journal in the list, nothing can show that the revert was undone, so the
        // recorded state stands.
        return anyRevert && revertInEffect(journal, all, depth) == nullptr;
    }
    }
    return false;
}

// A revert found committed: the journal it undid says so too, as it would
// have had the revert's commit come back.
void markRevertedBy(JournalListing& listing, const JournalInfo& revert)
{
    for (JournalInfo& undone : listing.journals) {
        if (undone.file.filename() != revert.reverts || undone.databaseId != revert.databaseId) continue;
        markReverted(undone.file, revert.file.filename().string());
        try {
            const JournalInfo now = readJournalInfo(undone.file);
            undone.state = now.state;
            undone.stateNote = now.stateNote;
        } catch (const JournalError&) {
            // Listed as it was read before.
        }
    }
}

}  // namespace

bool journalNamed(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    if (file.extension() != ".csv") return false;
    for (const JournalKind kind : {JournalKind::Pass, JournalKind::Revert})
        if (name.rfind(std::string(kindName(kind)) + "-", 0) == 0) return true;
    return false;
}

JournalListing listJournals(const std::filesystem::path& folder)
{
    JournalListing listing;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return listing;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) {
        const std::string why = files::bytesOf(folder) + " cannot be listed: " + ec.message();
        listing.unreadable.push_back(why);
        listing.unreadableJournals.push_back({folder, why});
    }
    for (const auto& entry : entries) {
        // A FIFO or a device of that name is read no further than to say what it is.
        if (entry.path().extension() != ".csv" || entry.is_directory(ec)) continue;
        try {
            listing.journals.push_back(readJournalInfo(entry.path()));
        } catch (const JournalError& e) {
            listing.unreadable.push_back(e.what());
            if (journalNamed(entry.path())) listing.unreadableJournals.push_back({entry.path(), e.what()});
        }
    }
    // A pass at work has no trailer yet: its mark tells what it is.
    for (JournalInfo& marked : runningPasses(folder)) {
        const auto journal = std::find_if(listing.journals.begin(), listing.journals.end(),
                                          [&](const JournalInfo& info) { return info.file == marked.file; });
        if (journal == listing.journals.end()) continue;
        if (journal->state == JournalState::Incomplete) {
            marked.trailerAt = journal->trailerAt;
            *journal = std::move(marked);
        } else {
            journal->running = true;
        }
    }
    // Journals begun within the same second are told apart by the milliseconds
    // their names carry after the kind ("pass-20261214-210311-042-4242.csv").
    const auto stamp = [](const JournalInfo& info) {
        const std::string name = info.file.filename().string();
        return name.substr(name.find('-') + 1);
    };
    std::sort(listing.journals.begin(), listing.journals.end(), [&](const JournalInfo& a, const JournalInfo& b) {
        return a.started != b.started ? a.started > b.started : stamp(a) > stamp(b);
    });
    return listing;
}

bool inEffect(const JournalInfo& journal, const std::vector<JournalInfo>& all) { return inEffect(journal, all, 0); }

const JournalInfo* revertOf(const JournalInfo& journal, const std::vector<JournalInfo>& all)
{
    return revertInEffect(journal, all, 0);
}

JournalState stateInDatabase(const JournalInfo& journal, firebird::DatabaseSession& connected)
{
    // Nothing was changed either way when no price was.
    if (journal.listedTotal() == 0) return JournalState::Committed;
    JournalRows rows(journal.file);
    std::vector<JournalRow> some;
    JournalRow row;
    for (bool more = true; more;) {
        some.clear();
        while (some.size() < kRowsPerLook && (more = rows.next(row))) some.push_back(row);
        const DatabaseShows shows = whatTheDatabaseShows(connected, some);
        if (shows.newPrices > 0) return JournalState::Committed;
        if (shows.oldPrices > 0) return JournalState::RolledBack;
    }
    return JournalState::Pending;
}

void resolvePending(JournalListing& listing, const JournalInfo& database, firebird::DatabaseSession& connected)
{
    for (JournalInfo& info : listing.journals) {
        if (info.state != JournalState::Pending || info.running || !sameDatabase(info, database)) continue;
        const JournalState found = stateInDatabase(info, connected);
        if (found == JournalState::Pending) continue;
        const std::string note = found == JournalState::Committed ? "found in the database" : "not found in the database";
        // A pass still writing it holds the file: it records its own outcome.
        if (appendJournalState(info.file, found, note)) {
            info.state = found;
            info.stateNote = note;
            if (found == JournalState::Committed) info.committedAt = info.pendingAt;
        }
        if (found == JournalState::Committed && info.kind == JournalKind::Revert) markRevertedBy(listing, info);
    }
}

void identifyDatabase(JournalInfo& info, firebird::DatabaseSession& connected, const std::string& connectionString)
{
    const firebird::DatabaseIdentity identity = firebird::databaseIdentity(connected, connectionString);
    info.databaseId = identity.id;
    info.databaseResolved = identity.resolved;
    info.databaseFile = identity.file;
}

bool sameDatabase(const JournalInfo& a, const JournalInfo& b)
{
    return firebird::sameDatabase({a.databaseId, a.databaseResolved, a.databaseFile},
                                  {b.databaseId, b.databaseResolved, b.databaseFile});
}

std::string databaseKey(const JournalInfo& info)
{
    if (!info.databaseFile.empty()) return "file:" + info.databaseFile;
    return info.databaseResolved.empty() ? info.databaseId : info.databaseResolved;
}

bool sameChange(const JournalInfo& a, const JournalInfo& b)
{
    return a.change == b.change && sameDatabase(a, b);
}

}  // namespace journal
