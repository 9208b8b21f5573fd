#pragma once
// The journal's format in one place: its header row, the "#" records that
// describe a pass (written by the journal and by a running pass's mark), and
// how a record read back changes what is known of the pass.
#include <string>
#include <vector>

#include "journal/Journal.h"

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
// "#rows" and "#already_changed" for every table.
std::string countRecords(const JournalInfo& info);
// "#state,<state>,<time>[,<note>]".
std::string stateRecord(JournalState state, const std::string& time, const std::string& note = {});

// A record whose first field begins with "#", read back into `info`;
// records it does not know are left alone.
void applyRecord(JournalInfo& info, const std::vector<std::string>& fields);

}  // namespace journal
