#pragma once
// What the database stores now for many rows of one table, 64 keys to a
// statement, so that a server far away is asked a few times, not once per row.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "journal/CurrentPrice.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace journal {

class PricesNow {
public:
    using Key = std::pair<std::string, std::string>;  // menu code, code

    PricesNow(firebird::DatabaseSession& session, const update::PriceTable& table);

    // A zero of the price column's type, to read a journal's texts against.
    const update::StoredPrice& column() const { return single_.column(); }
    // The price of each key now, in order; nothing where no row has the key
    // or its price is null.
    std::vector<std::optional<update::StoredPrice>> of(const std::vector<Key>& keys);

private:
    firebird::DatabaseSession& session_;
    const update::PriceTable& table_;
    CurrentPrice single_;
    std::optional<firebird::PreparedStatement> batch_;
    bool batchUsable_ = true;
};

}  // namespace journal
