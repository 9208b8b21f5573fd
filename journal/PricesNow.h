#pragma once
// What the database stores now for many rows of one table, in a few
// statements for all of them (firebird/KeyedLookup.h), so that a server far
// away is asked a few times, not once per row.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/KeyedLookup.h"
#include "journal/CurrentPrice.h"
#include "update/PriceColumn.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace journal {

class PricesNow {
public:
    using Key = firebird::KeyedLookup::Key;  // menu code, code

    PricesNow(firebird::DatabaseSession& session, const update::PriceTable& table);

    // The price column's type, to read a journal's texts against.
    const update::PriceColumn& column() const { return column_; }
    // The price of each key now, in order; nothing where no row has the key
    // or its price is null.
    std::vector<std::optional<update::StoredPrice>> of(const std::vector<Key>& keys);

private:
    update::PriceColumn column_;
    firebird::KeyedLookup lookup_;
};

}  // namespace journal
