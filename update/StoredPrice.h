#pragma once
// A price exactly as the database stores it, so it can be written to a
// journal, compared and put back to the bit:
//   DOUBLE PRECISION 10.7        -> Double, text "10.7" (shortest text that
//                                   reads back to the same double)
//   DOUBLE PRECISION 5.029000000000001 -> text "5.029000000000001"
//   NUMERIC(15,2) 5.03           -> Scaled 503 x 10^-2, text "5.03"
//   NUMERIC(15,2) 10             -> Scaled 1000 x 10^-2, text "10.00"
//   FLOAT 0.1f                   -> Float, text "0.1"
// Text is read back against the column it belongs to: "10.7" in a NUMERIC(15,2)
// column is 1070 x 10^-2; a text with more decimals than the scale is refused.
#include <cstdint>
#include <optional>
#include <string>

#include "firebird/FieldValue.h"

namespace firebird {
class PreparedStatement;
}

namespace update {

class StoredPrice {
public:
    enum class Kind : std::uint8_t { Null, Double, Float, Scaled };

    StoredPrice() = default;
    static StoredPrice ofDouble(double value);
    static StoredPrice ofFloat(float value);
    static StoredPrice ofScaled(std::int64_t digits, int scale);
    // A fetched value; text columns are not prices and throw DatabaseError.
    static StoredPrice of(const firebird::FieldValue& value);
    // A zero of a column's type, to read texts against (see parse()).
    static StoredPrice zeroOf(firebird::FieldKind kind, int scale);
    // The text as a value of the same kind and scale as `column`; nullopt when
    // it is no exact value of that kind (not a number, too many decimals).
    static std::optional<StoredPrice> parse(const std::string& text, const StoredPrice& column);

    // What the engine is expected to store for a price literal (see
    // PriceLiteral.h) in a column of `column`'s kind: a double read from the
    // text, a NUMERIC rounded half away from zero to its scale. Only a
    // forecast, for the engine to confirm; nullopt when there is none.
    static std::optional<StoredPrice> forecastOf(const std::string& literal, const StoredPrice& column);

    // What the engine stores, beyond doubt, for a price literal bound as
    // PriceLiteral.h binds it (its exact numeric) into a column of `column`'s
    // kind, so that nobody need ask it; nullopt where only the engine can tell:
    //   "534.09"    DOUBLE PRECISION -> 53409 / 100, the one correctly rounded
    //               division the engine makes (digits below 2^53, at most
    //               kCertainDecimalsMax decimals, rounding to nearest)
    //   "534.09"    FLOAT            -> that double rounded to a float
    //   "10.7"      NUMERIC(15,2)    -> 1070 x 10^-2
    //   "5.029"     NUMERIC(15,2)    -> nullopt (the engine rounds)
    //   "1E-5"      any              -> nullopt (sent as text)
    static std::optional<StoredPrice> certainOf(const std::string& literal, const StoredPrice& column);
    static constexpr int kCertainDecimalsMax = 15;

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    int scale() const { return scale_; }
    std::int64_t digits() const { return digits_; }

    // As the pass reads a price: the floating value (scaled digits divided by
    // their power of ten); 0 for null.
    double toDouble() const;
    // Exact text as described above; empty for null.
    std::string text() const;

    // Binds the value in its own type, so the engine compares and stores it
    // without any conversion.
    void bind(firebird::PreparedStatement& statement, unsigned index) const;

    // Same kind, same scale, same bits (a double 0.0 and -0.0 differ).
    friend bool operator==(const StoredPrice&, const StoredPrice&) = default;

private:
    Kind kind_ = Kind::Null;
    int scale_ = 0;
    std::int64_t digits_ = 0;  // the bits of a double or float, or the scaled digits
};

}  // namespace update
