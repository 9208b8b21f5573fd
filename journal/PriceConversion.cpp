/*
 * Finds the value a price column would hold for a price sent as text, by two routes.
 * predictedStore computes it from the parsed decimal and needs no session; EngineConversion has
 * the engine assign the text to a variable of the column's type and reads that back.
 */
#include "journal/PriceConversion.h"

#include "firebird/FieldValue.h"
#include "update/PriceLiteral.h"

namespace journal {

std::optional<update::StoredPrice> predictedStore(const std::string& text, const update::StoredPrice& column)
{
    const std::optional<update::ExactNumeric> exact = update::exactNumericOf(text);
    if (!exact) return std::nullopt;
    // Float and Null columns get no forecast, the same empty result as a text that did not parse,
    // so a caller cannot tell the two apart.
    switch (column.kind()) {
    case update::StoredPrice::Kind::Double:
        return update::StoredPrice::ofDouble(firebird::scaledToDouble(exact->digits, exact->scale));
    // Rounded half away from zero to the column's scale, as the pass forecasts it.
    case update::StoredPrice::Kind::Scaled: return update::predict(text, column).value;
    case update::StoredPrice::Kind::Float:
    case update::StoredPrice::Kind::Null: break;
    }
    return std::nullopt;
}

// The table name is spliced in because a type reference cannot be a parameter. Without SUSPEND the
// block would return no row to read.
EngineConversion::EngineConversion(firebird::DatabaseSession& session, const update::PriceTable& table)
    : statement_(session, std::string("EXECUTE BLOCK (p TYPE OF COLUMN ") + table.name +
                              ".M_Price = ?) RETURNS (a TYPE OF COLUMN " + table.name +
                              ".M_Price) AS BEGIN a = :p; SUSPEND; END")
{
}

update::StoredPrice EngineConversion::of(const std::string& text)
{
    statement_.setString(0, text);
    statement_.execute();
    return update::StoredPrice::of(statement_.columnValue(0));
}

}  // namespace journal
