/*
 * Works out a price column's type from a fetched field's type or from a price already read, and
 * throws where neither names a numeric column.
 */
#include "update/PriceColumn.h"

#include <stdexcept>

#include "firebird/DatabaseSession.h"
#include "update/StoredPrice.h"

namespace update {

PriceColumn::PriceColumn(firebird::FieldKind kind, int scale) : kind_(Kind::Scaled), scale_(scale)
{
    // Integer kinds keep what the initializers set, so Int64 with scale -2 is Scaled, -2; the
    // floating kinds replace the whole object, which drops the given scale for 0.
    switch (kind) {
    case firebird::FieldKind::Double: *this = doublePrecision(); return;
    case firebird::FieldKind::Float: *this = singlePrecision(); return;
    case firebird::FieldKind::Int16:
    case firebird::FieldKind::Int32:
    case firebird::FieldKind::Int64: return;
    case firebird::FieldKind::Text: break;
    }
    throw firebird::DatabaseError("The price column does not hold numbers");
}

PriceColumn PriceColumn::of(const StoredPrice& price)
{
    switch (price.kind()) {
    case StoredPrice::Kind::Double: return doublePrecision();
    case StoredPrice::Kind::Float: return singlePrecision();
    case StoredPrice::Kind::Scaled: return numeric(price.scale());
    case StoredPrice::Kind::Null: break;
    }
    throw std::invalid_argument("A null price was fetched from no particular column");
}

}  // namespace update
