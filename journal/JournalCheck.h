#pragma once
// Before a revert changes anything, its journal is checked whole, as a
// stream: every row must be exactly what the journal's own change wrote, or
// a journal edited by hand (or by a spreadsheet, or by someone with intent)
// would write whatever it says into the database:
// - each row's table is one of the three, its key appears once;
// - both prices are finite, exact values of the column's type;
// - a pass: price_after is what the change stores for price_before (the
//   pass's own pricing, the engine's conversion into the column);
// - a revert: each row undoes a row of the journal it reverted (which is
//   checked in turn), in that journal's order, prices swapped;
// - the rows per table agree with the journal's "#rows" records;
// - the rows and the records that define the change and the database match
//   the journal's seal (JournalSeal.h), which catches what the checks above
//   cannot: a price edited within the rounding step, "#tax_code" or
//   "#database" changed. A journal written before journals were sealed has
//   none, and is checked as above only.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"

namespace journal {

// The journal cannot be reverted; nothing was changed. The message says why
// (for a bad row: which, and its line).
class RevertRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refused because another program is reverting the journal right now, or
// reverted it after it was looked at: this revert has nothing left to do.
// reason() says which, as a run's table does ("being reverted right now,
// since ...", "already reverted by revert-....csv").
class RevertedElsewhere : public RevertRefused {
public:
    RevertedElsewhere(const std::string& what, std::string reason) : RevertRefused(what), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

struct JournalCheck {
    std::int64_t rows = 0;
    // Rows whose new price the engine was asked for (the local prediction
    // could not be made, or disagreed with the journal).
    std::int64_t askedEngine = 0;
    // The rows checked (see JournalRows::rowsDigest()): a revert writes only
    // these, and stops should the file have been edited in between.
    std::string rowsDigest;
    // The journal (and each it undid in turn) carries a seal that matched;
    // false for one written before journals were sealed, checked as above only.
    bool sealed = true;
};

// Throws RevertRefused, or JournalError when a file cannot be read.
JournalCheck checkJournalRows(const JournalInfo& journal, firebird::DatabaseSession& connected);

}  // namespace journal
