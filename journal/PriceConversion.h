#pragma once
// What the engine stores when the pass sends a new price as text (see
// update/RowPricing.h): predicted here, and asked of the engine where the
// prediction cannot be made or a journal disagrees with it.
//   "10.7"    into DOUBLE PRECISION -> 10.7 (the decimal's nearest double)
//   "4.9755"  into NUMERIC(15,2)     -> 4.98 (half away from zero)
#include <optional>
#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace journal {

// Nothing where the text is no plain decimal (an exponent, too many digits).
std::optional<update::StoredPrice> predictedStore(const std::string& text, const update::StoredPrice& column);

// The engine's own conversion, as the pass's statement makes it: the text
// bound to a parameter declared as the table's price column. Changes nothing.
class EngineConversion {
public:
    EngineConversion(firebird::DatabaseSession& session, const update::PriceTable& table);
    // Throws DatabaseError when the engine cannot store the text there.
    update::StoredPrice of(const std::string& text);

private:
    firebird::PreparedStatement statement_;
};

}  // namespace journal
