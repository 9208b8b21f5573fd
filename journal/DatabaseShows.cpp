/*
 * Sorts journal rows into new, old or neither by comparing each one's price texts with the stored
 * price, asking for the keys of one table together.
 */
#include "journal/DatabaseShows.h"

#include "journal/PricesNow.h"

namespace journal {

DatabaseShows whatTheDatabaseShows(firebird::DatabaseSession& connected, const std::vector<JournalRow>& rows)
{
    DatabaseShows shows;
    for (const update::PriceTable& table : update::priceTables) {
        std::vector<PricesNow::Key> keys;
        std::vector<const JournalRow*> ofTable;
        for (const JournalRow& row : rows)
            if (row.table == table.name) {
                keys.emplace_back(row.menuCode, row.code);
                ofTable.push_back(&row);
            }
        if (keys.empty()) continue;
        PricesNow prices(connected, table);
        const auto now = prices.of(keys);
        for (std::size_t i = 0; i < now.size(); ++i) {
            const JournalRow& row = *ofTable[i];
            // A missing row skips both tests and counts as neither. A price equal to both texts
            // counts as new, since that is tested first.
            if (now[i] && now[i] == update::StoredPrice::parse(row.after, prices.column())) ++shows.newPrices;
            else if (now[i] && now[i] == update::StoredPrice::parse(row.before, prices.column())) ++shows.oldPrices;
            else ++shows.neither;
        }
    }
    // Rows of unknown tables matched no round above.
    for (const JournalRow& row : rows)
        if (!update::priceTableNamed(row.table)) ++shows.neither;
    return shows;
}

}  // namespace journal
