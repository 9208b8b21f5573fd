#pragma once
// The journals of one folder taken together: which passes are still in
// effect, pending ones decided by the database, passes still running.
// Only the journals' trailers are read; rows only where a pending journal is
// decided.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"

namespace journal {

struct UnreadableJournal {
    std::filesystem::path file;
    std::string why;
};

struct JournalListing {
    std::vector<JournalInfo> journals;    // newest first; `running` set for passes at work now
    std::vector<std::string> unreadable;  // file: why, for journals that could not be read
    // Those of them named as journals are (journalNamed()), and the folder
    // itself where it cannot be listed: what they say is not known.
    std::vector<UnreadableJournal> unreadableJournals;
};

// Named as the program names its journals: "pass-....csv" or "revert-....csv".
bool journalNamed(const std::filesystem::path& file);

// How far a chain of reverts of reverts is followed.
inline constexpr int kMaxRevertDepth = 64;

// Every journal (*.csv) in the folder; a missing folder has none.
JournalListing listJournals(const std::filesystem::path& folder);

// Committed (or pending, not known otherwise) and not undone by a revert that
// is itself in effect. A revert undone by another revert puts its pass back
// in effect.
bool inEffect(const JournalInfo& journal, const std::vector<JournalInfo>& all);

// The revert journal in effect that undid this one, if any.
const JournalInfo* revertOf(const JournalInfo& journal, const std::vector<JournalInfo>& all);

// Whether a pending journal was committed, from what the database stores now:
// Committed when a row holds its new price, RolledBack when it holds the old
// one, Pending when no row tells (every one changed since, or gone).
JournalState stateInDatabase(const JournalInfo& journal, firebird::DatabaseSession& connected);

// Decides every pending journal of the connected database (that of
// `database`) that no pass is still writing, and records the answer in the journal.
void resolvePending(JournalListing& listing, const JournalInfo& database, firebird::DatabaseSession& connected);

// Sets `info`'s databaseId, databaseResolved and databaseFile for the
// connected database (firebird::databaseIdentity()).
void identifyDatabase(JournalInfo& info, firebird::DatabaseSession& connected, const std::string& connectionString);

// One database (firebird::sameDatabase()).
bool sameDatabase(const JournalInfo& a, const JournalInfo& b);

// What the journal lock of a database is named by (JournalLock.h): the file
// where it is known, so that its hard links share one lock; else the server
// and file as resolved, so that its names share one; else its id.
std::string databaseKey(const JournalInfo& info);

// The same change (RateChange) to the same database.
bool sameChange(const JournalInfo& a, const JournalInfo& b);

}  // namespace journal
