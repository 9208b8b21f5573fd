/*
 * Tells which price a text becomes once stored, in two ways. predictedStore() works it out without
 * the database and gives nothing when it cannot be sure; EngineConversion sends the text through a
 * parameter of the column's own type and reads back the result.
 */
#include "journal/PriceConversion.h"

#include "firebird/FieldValue.h"
#include "update/PriceLiteral.h"

namespace journal {
namespace {

// digits x 10^scale at `wanted` decimals, rounded half away from zero as the
// engine rounds: on the first digit it drops.
std::optional<std::int64_t> rescaled(std::int64_t digits, int scale, int wanted)
{
    // Multiplying adds decimals: 107 at scale -1 becomes 1070 at -2. The range is checked first
    // because signed overflow is undefined.
    for (; scale > wanted; --scale) {
        if (digits > INT64_MAX / 10 || digits < INT64_MIN / 10) return std::nullopt;
        digits *= 10;
    }
    int dropped = 0;
    // Only the last digit dropped decides the rounding. 49755 at scale -4 wanted at -2 drops 5,
    // then 5, leaving 497, which becomes 498, so 4.98.
    for (; scale < wanted; ++scale) {
        dropped = static_cast<int>(digits % 10);
        digits /= 10;
    }
    // The remainder has the sign of the number, so negative prices need their own test: -4975 at
    // -3 drops -5 and goes from -497 to -498.
    if (dropped > 4) ++digits;
    else if (dropped < -4) --digits;
    return digits;
}

}  // namespace

std::optional<update::StoredPrice> predictedStore(const std::string& text, const update::StoredPrice& column)
{
    const std::optional<update::ExactNumeric> exact = update::exactNumericOf(text);
    if (!exact) return std::nullopt;
    switch (column.kind()) {
    case update::StoredPrice::Kind::Double:
        return update::StoredPrice::ofDouble(firebird::scaledToDouble(exact->digits, exact->scale));
    case update::StoredPrice::Kind::Scaled:
        if (const auto digits = rescaled(exact->digits, exact->scale, column.scale()))
            return update::StoredPrice::ofScaled(*digits, column.scale());
        return std::nullopt;
    // No prediction for these two kinds; the caller has to ask the engine.
    case update::StoredPrice::Kind::Float:
    case update::StoredPrice::Kind::Null: break;
    }
    return std::nullopt;
}

// The block only copies its parameter to its output, so no row of the table is read or written.
// The statement is made once and serves each call of of().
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
