/*
 * Turns a table into its position in priceTables, matching by address or name, so a copy ranks the
 * same.
 */
#include "update/WriteOrder.h"

namespace update {

std::size_t writeRank(const PriceTable& table)
{
    for (std::size_t rank = 0; rank < std::size(priceTables); ++rank)
        if (&priceTables[rank] == &table || std::string_view(priceTables[rank].name) == table.name) return rank;
    return std::size(priceTables);
}

}  // namespace update
