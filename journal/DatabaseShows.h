#pragma once
// Whether the database still shows a journal's change: for rows of the
// journal, which hold its new price (price_after), which its old price
// (price_before), and which neither (changed since, or gone).
#include <cstdint>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"

namespace journal {

struct DatabaseShows {
    std::int64_t newPrices = 0;
    std::int64_t oldPrices = 0;
    std::int64_t neither = 0;  // changed since, gone, or not a price of that column

    std::int64_t looked() const { return newPrices + oldPrices + neither; }
    // The change is there on every row that tells, and at least one tells.
    bool allNew() const { return newPrices > 0 && oldPrices == 0; }
    bool allOld() const { return oldPrices > 0 && newPrices == 0; }
    bool mixed() const { return newPrices > 0 && oldPrices > 0; }
};

// Looks the rows up in the connected database (a few statements per table).
DatabaseShows whatTheDatabaseShows(firebird::DatabaseSession& connected, const std::vector<JournalRow>& rows);

}  // namespace journal
