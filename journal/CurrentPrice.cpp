/*
 * Keeps one prepared SELECT per object and runs it again for each key, closing the cursor between
 * lookups.
 */
#include "journal/CurrentPrice.h"

namespace journal {

// column_ is filled from reader_, so reader_ must stay declared before it in the class.
CurrentPrice::CurrentPrice(firebird::DatabaseSession& session, const update::PriceTable& table)
    : reader_(session, std::string("SELECT M_Price FROM ") + table.name + " WHERE M_MENUCODE = ? AND M_CODE = ?"),
      column_(reader_.columnKind(0), reader_.columnScale(0))
{
}

std::optional<update::StoredPrice> CurrentPrice::of(const std::string& menuCode, const std::string& code)
{
    reader_.setString(0, menuCode);
    reader_.setString(1, code);
    reader_.open();
    std::optional<update::StoredPrice> now;
    if (reader_.fetch()) now = update::StoredPrice::of(reader_.columnValue(0));
    reader_.closeCursor();
    return now;
}

}  // namespace journal
