#pragma once
// The price a row of one table stores now, read by its key, and the type of
// the table's price column (to read a journal's exact texts against).
#include <optional>
#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceColumn.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace journal {

class CurrentPrice {
public:
    CurrentPrice(firebird::DatabaseSession& session, const update::PriceTable& table);

    const update::PriceColumn& column() const { return column_; }
    // Nothing when no row has that key.
    std::optional<update::StoredPrice> of(const std::string& menuCode, const std::string& code);

private:
    firebird::PreparedStatement reader_;
    update::PriceColumn column_;
};

}  // namespace journal
