#pragma once
// The journal of one pass: a CSV file that a spreadsheet opens. A header row,
// then the pass's plan, a row for every price it is to change, written before
// the first price changes; then a record for each planned row that did not
// end as planned; then the pass itself in records whose first field begins
// with "#":
//
//   table,menu_code,code,price_before,price_after
//   MAS_PLU,01,1001,10.6,10.7
//   MAS_PLU,01,1002,5,5.35
//   MAS_PLU,01,1003,4,4.28
//   MAS_SCAN_PLU,01,77,2,2.14
//   #row_repriced,MAS_PLU,01,1002,5.1,5.46   changed since the plan: written from its newest price
//   #row_found_changed,MAS_PLU,01,1003,4.28  held the new price already (another pass of this change)
//   #row_left_alone,MAS_SCAN_PLU,01,77,2.5   changed since the plan and no longer one to change ("" if gone)
//   #journal,update-selling-price,3
//   #kind,pass
//   #database,/srv/store/VURADEZ.GDB
//   #database_id,local:/srv/store/VURADEZ.GDB
//   #database_resolved,local:/srv/store/VURADEZ.GDB
//   #database_file,backoffice1:2049:1837345   (only for a file on this machine)
//   #store,Store 7            (only for a store named in a stores file)
//   #user,BVTTOY
//   #tax_code,1
//   #xj_series,0
//   #old_rate,6
//   #new_rate,7
//   #started,2026-12-14T21:03:11+01:00
//   #program,update-selling-price apply
//   #host,backoffice1
//   #process,4242
//   #run,20261214T200311Z-k3x9qa8m,2026-12-14T21:03:11+01:00   (a run of the command line)
//   #rows,MAS_DEPARTMENT,0    changed, per table: 1001 as planned, 1002 repriced
//   #rows,MAS_PLU,2
//   #rows,MAS_SCAN_PLU,0
//   #already_changed,MAS_DEPARTMENT,0
//   #already_changed,MAS_PLU,1
//   #already_changed,MAS_SCAN_PLU,0
//   #planned,MAS_DEPARTMENT,0 (and MAS_PLU 3, MAS_SCAN_PLU 1)
//   #repriced,MAS_DEPARTMENT,0 (and MAS_PLU 1, MAS_SCAN_PLU 0)
//   #left_alone,MAS_DEPARTMENT,0 (and MAS_PLU 0, MAS_SCAN_PLU 1)
//   #digest,sha256,5f1c...   the seal (JournalSeal.h), with
//   #digest_rows,1,9a0e...,...  #digest_records,3c1d...,...
//   #state,pending,2026-12-14T21:03:12+01:00
//   #state,committed,2026-12-14T21:03:12+01:00
//
// A plan row's price_before is the price the pass read (the guard of its
// write), price_after exactly what the engine is to store. The prices the
// pass changed are the plan's rows as they ended: a row with a
// "#row_repriced" record changed from and to that record's prices, one with
// "#row_found_changed" or "#row_left_alone" not at all, every other one as
// planned. The records name their row by its table and key and come in the
// plan's order. In a spreadsheet the plan reads as the rows to change, and
// the "#row_..." lines under it as the exceptions; "#rows" counts what changed.
//
// Up to format 2 (no plan) every row is a price changed, and no "#row_..."
// record is written. A program that reads format 2 at most and meets a
// journal of format 3 lists it with the counts of its "#rows" records (what
// changed) and refuses to revert it: the seal, which covers the rows as they
// ended and the "#planned" counts, does not match what that program works
// out from the plan's rows alone, so a planned row is never taken there for
// a price changed.
//
// Prices are exact: a DOUBLE PRECISION price as the shortest text that reads
// back to the same double, a NUMERIC price as its exact decimal; codes keep
// their bytes (RFC 4180 quoting; from format 2 on, a text cell a spreadsheet
// would run gets a leading "'" that the reader takes off again: Csv.h). The
// password is never written. Readers skip "#" records they do not know. Rows
// come in the order the pass writes them (the write order, update/PriceTables.h).
//
// The rows and the records up to "pending", the seal among them, are on disk
// (fsync) before the transaction commits; "committed" is added after the commit returns. A
// journal that ends at "pending" (the program died in between) is resolved by
// looking at the database; one that has no "#state" at all never reached the
// commit (one that ends with its plan, or with some "#row_..." records, too).
// Later states are added at the end: "rolled back", "reverted".
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pricing/RateChange.h"
#include "update/PriceTables.h"

namespace journal {

// The journal could not be written or read; the message says which file and why.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class JournalKind { Pass, Revert };

enum class JournalState {
    Incomplete,  // never reached the commit: nothing was changed
    Pending,     // the commit was under way: the database tells
    Committed,
    RolledBack,  // failed or stopped: nothing was changed
    Reverted,    // committed, then undone by a revert journal
};

const char* stateName(JournalState state);

using CountPerTable = std::array<std::int64_t, std::size(update::priceTables)>;
// Where the table of that name stands in update::priceTables (and so in a
// CountPerTable); nullopt for any other name.
std::optional<std::size_t> tableIndexNamed(const std::string& name);

// One run of the command line (an apply, a revert of a run): every journal
// it writes carries its id, so the run can be followed and taken back as one.
struct RunStamp {
    std::string id;       // see cli/RunId.h; empty for a journal of no run (the window)
    std::string started;  // local time, ISO 8601 with its offset
};

// The format written now: 2 has the seal and cells kept from running as
// formulas; 3 the plan and the "#row_..." records of rows that deviated from it.
inline constexpr int kJournalFormat = 3;
inline constexpr int kSealedFormat = 2;
inline constexpr int kPlanFormat = 3;

// What a journal's seal records say (JournalSeal.h); empty digest for a
// journal written before journals were sealed.
struct SealRecords {
    std::string digest;                   // of the rows and the sealed records
    std::uint64_t every = 0;              // rows between two checkpoints
    std::vector<std::string> checkpoints; // the rows' digest after every `every` rows, and after the last
    std::vector<std::string> records;     // each sealed record's digest, in their order
};

// What a journal says about its pass.
struct JournalInfo {
    std::filesystem::path file;
    JournalKind kind = JournalKind::Pass;
    std::string database;    // as it was connected to
    std::string databaseId;  // see firebird::databaseIdentity(); compare with sameDatabase()
    std::string databaseResolved;  // the server and file as resolved (firebird::DatabaseIdentity)
    std::string databaseFile;  // the file on this machine, where known
    std::string store;       // the store's name in a stores file; empty when none
    std::string user;
    pricing::RateChange change;  // a revert's: that of the pass it undid
    std::string started;     // local time, ISO 8601 with its offset
    std::string program;     // which program made it: "window", "update-selling-price apply", ...
    std::string host;        // on which machine, and as which process
    std::int64_t process = 0;
    RunStamp run;
    CountPerTable changedRows{};     // changed, per table
    CountPerTable alreadyChanged{};  // found already holding this change, per table
    // From format 3 on: rows planned, and of them those written from a newer
    // price and those left alone, per table (planned = rows + alreadyChanged + leftAlone).
    CountPerTable planned{};
    CountPerTable repriced{};
    CountPerTable leftAlone{};
    JournalState state = JournalState::Incomplete;
    std::string stateTime;   // when the latest state was recorded
    std::string stateNote;   // rolled back: why; reverted: the revert's file name
    std::string reverts;     // a revert journal: the file name of the journal it undid
    std::string pendingAt;   // when the commit began
    std::string committedAt; // when it was known to be committed (the pending time
                             // for one the database confirmed later)
    bool running = false;    // its program is still at work (see RunningMark.h)
    int format = 0;          // from "#journal": 1 for journals before kJournalFormat
    char separator = ',';    // ';' where a spreadsheet saved it so (its header row tells)
    SealRecords seal;
    std::string checkedRows;  // checked for a revert: their digest (see JournalCheck.h)
    bool checkedSealed = false;  // ... and its seal matched (false: it has none)
    std::uint64_t trailerAt = 0;  // where the rows end and the "#" records begin

    // Rows the journal lists as changed, whatever its outcome.
    std::int64_t listedTotal() const;
    // Prices this pass really changed: none when it never committed.
    std::int64_t inEffectTotal() const;
    // Rows found already holding this change.
    std::int64_t alreadyChangedTotal() const;
    // Some planned row did not end as planned ("#row_..." records follow the plan).
    bool deviated() const;
    // When the pass took effect: its commit, else its start.
    std::string appliedAt() const { return committedAt.empty() ? started : committedAt; }
};

struct JournalRow {
    std::string table;
    std::string menuCode;
    std::string code;
    std::string before;  // exact price texts
    std::string after;
    std::uint64_t line = 0;  // where it stands in the file, counted from 1 (a repriced
                             // row: where its "#row_repriced" record does)
};

// A whole journal in memory: for small journals and tests. Programs read the
// rows as a stream (JournalRows) and the rest with readJournalInfo().
struct Journal {
    JournalInfo info;
    std::vector<JournalRow> rows;
};

// What a journal says about its pass, read from its end without reading the
// rows. Throws JournalError when it cannot be read or is no journal.
JournalInfo readJournalInfo(const std::filesystem::path& file);

// Reads a journal file whole; throws JournalError when it cannot be read or is no journal.
Journal readJournal(const std::filesystem::path& file);

// Adds a state record at the end of an existing journal (and flushes it to
// disk), while no pass holds the file. Returns false when a pass is still
// writing it. Throws JournalError when it cannot be written.
bool appendJournalState(const std::filesystem::path& file, JournalState state, const std::string& note = {});

// Marks a journal "reverted" by the revert journal named `by`, once that
// revert is known to be committed. A journal that cannot be written is left
// as it was: the revert's own journal names the one it undid, which is what
// counts.
void markReverted(const std::filesystem::path& file, const std::string& by) noexcept;

// The current local time as the journal writes it.
std::string journalTimeNow();
// That instant in local time, as the journal writes it: "2026-12-14T21:03:11+01:00".
std::string journalTime(std::chrono::system_clock::time_point instant);
// "2026-12-14T21:03:11+01:00" -> "14.12.2026 21:03" in this machine's local time.
std::string displayTime(const std::string& journalTime);

}  // namespace journal
