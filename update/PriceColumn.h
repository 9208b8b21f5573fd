#pragma once
// The type of a price column: what its texts are read against and what the
// engine turns a literal into when it stores one there.
//   DOUBLE PRECISION         -> Double
//   FLOAT                    -> Float
//   NUMERIC(15,2), DECIMAL   -> Scaled, scale -2 (the power of ten of its last digit)
// A stored price knows the column it came from (of()), but a price is never
// taken for a column by itself: the two types do not convert.
#include <cstdint>

#include "firebird/FieldValue.h"

namespace update {

class StoredPrice;

class PriceColumn {
public:
    enum class Kind : std::uint8_t { Double, Float, Scaled };

    // The column a fetched field's type describes (every integer kind with
    // its scale is Scaled); a text column holds no prices and throws DatabaseError.
    explicit PriceColumn(firebird::FieldKind kind, int scale);
    // The column a price was fetched from; a null price names none and
    // throws std::invalid_argument.
    static PriceColumn of(const StoredPrice& price);
    static PriceColumn doublePrecision() { return {Kind::Double, 0}; }
    static PriceColumn singlePrecision() { return {Kind::Float, 0}; }
    static PriceColumn numeric(int scale) { return {Kind::Scaled, scale}; }

    Kind kind() const { return kind_; }
    // Scaled: the power of ten of its last digit; 0 for the others.
    int scale() const { return scale_; }
    // DOUBLE PRECISION or FLOAT: a binary floating value, not scaled digits.
    bool binary() const { return kind_ != Kind::Scaled; }

    friend bool operator==(const PriceColumn&, const PriceColumn&) = default;

private:
    PriceColumn(Kind kind, int scale) : kind_(kind), scale_(scale) {}

    Kind kind_;
    int scale_;
};

}  // namespace update
