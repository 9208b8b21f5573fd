/*
 * Reads the prices of many keys through one KeyedLookup held per table, and keeps the price
 * column's type beside it. priceOfKey shapes the lookup from the table's name, and of() puts the
 * answers back in the order of the keys.
 */
#include "journal/PricesNow.h"

namespace journal {
namespace {

firebird::KeyedLookup::Shape priceOfKey(const update::PriceTable& table)
{
    const std::string column = std::string("TYPE OF COLUMN ") + table.name + ".";
    return {table.name, {"M_MENUCODE", "M_CODE"}, {column + "M_MENUCODE", column + "M_CODE"},
            {{"M_Price", column + "M_Price"}}};
}

}  // namespace

PricesNow::PricesNow(firebird::DatabaseSession& session, const update::PriceTable& table)
    : column_(CurrentPrice(session, table).priceColumn()), lookup_(session, priceOfKey(table))
{
}

std::vector<std::optional<update::StoredPrice>> PricesNow::of(const std::vector<Key>& keys)
{
    std::vector<std::optional<update::StoredPrice>> prices(keys.size());
    // Slot i belongs to keys[i]. A missing row and a null price both leave it empty, so the result
    // does not tell them apart.
    lookup_.lookUp(keys, [&](std::size_t i, const firebird::FieldValue* price) {
        if (price && !price->null) prices[i] = update::StoredPrice::of(*price);
    });
    return prices;
}

}  // namespace journal
