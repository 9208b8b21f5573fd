#pragma once
// The journal's format in one place: its header row, the "#" records that
// describe a pass (written by the journal and by a running pass's mark), and
// how a record read back changes what is known of the pass.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal/Journal.h"
#include "update/Plan.h"

namespace journal {

// table,menu_code,code,price_before,price_after
const std::vector<std::string>& journalHeader();
// The number of fields of a price row.
inline constexpr std::size_t kRowFields = 5;

// The first record of the trailer: "#journal,update-selling-price,1".
inline constexpr const char* kTrailerTag = "#journal";

const char* kindName(JournalKind kind);

// "#journal" up to "#process": what the pass is, not how it went.
std::string passRecords(const JournalInfo& info);
// "#rows" and "#already_changed" for every table; from format 3 on also
// "#planned", "#repriced" and "#left_alone".
std::string countRecords(const JournalInfo& info);
// "#state,<state>,<time>[,<note>]", separated by `separator` (that of the
// journal it is added to).
std::string stateRecord(JournalState state, const std::string& time, const std::string& note = {},
                        char separator = ',');

// What the seal covers (JournalSeal.h), by name, each value as a reader
// takes it from its record: so quoting or "06" for "6" do not matter. The
// descriptive records (#user, #started, #program, #host, #process) are left
// out: a spreadsheet may write a time anew, and a revert relies on none.
std::vector<std::pair<std::string, std::string>> sealedRecords(const JournalInfo& info);

// A planned row that did not end as planned (format 3): its record after the
// plan, "#row_repriced,<table>,<menu_code>,<code>,<price_before>,<price_after>"
// (the prices it really changed from and to), "#row_found_changed,..." or
// "#row_left_alone,<table>,<menu_code>,<code>,<price it held>" (empty: gone).
struct Deviation {
    update::RowOutcome outcome = update::RowOutcome::Applied;
    std::string table;
    std::string menuCode;
    std::string code;
    std::string before;  // repriced: changed from; otherwise the price the row held
    std::string after;   // repriced: changed to; otherwise empty
    std::uint64_t line = 0;
};
std::string deviationRecord(const Deviation& deviation);
// "#row_repriced", "#row_found_changed" or "#row_left_alone".
const char* deviationTag(update::RowOutcome outcome);
// The outcome a "#row_..." record's first field names; nullopt for any other.
std::optional<update::RowOutcome> deviationNamed(const std::string& tag);
// The record's cells (as readCells() makes them) as a deviation; nullopt
// when it has too few of them.
std::optional<Deviation> deviationOf(std::vector<std::string>& fields, int format, char separator);

// The cells of a record as the journal's format wrote them, made the bytes
// they stand for (from format 2 on, a spreadsheet's guard taken off: Csv.h).
void readCells(std::vector<std::string>& fields, int format);

// The cells of a price row as readCells() makes them; in a journal a
// spreadsheet saved with ';' between fields (its locale writes decimal
// commas) a price "10,6" is read as "10.6", and nothing else is changed.
void readRowCells(std::vector<std::string>& fields, int format, char separator);

// A record whose first field begins with "#", read back into `info`;
// records it does not know are left alone. "#journal" (the first) sets the
// format the others are read in.
void applyRecord(JournalInfo& info, const std::vector<std::string>& fields);

}  // namespace journal
