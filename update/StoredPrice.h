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
#include "update/PriceColumn.h"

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
    // The text as a value of `column`'s type; nullopt when it is no exact
    // value of that type (not a number, too many decimals).
    static std::optional<StoredPrice> parse(const std::string& text, const PriceColumn& column);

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

// What the engine stores for a price literal bound as PriceLiteral.h binds it
// (an exact numeric, else its text) into a column of `column`'s kind:
//   Certain   beyond doubt, so that nobody need ask the engine
//   Forecast  a guess, for the engine to confirm
//   None      no guess (not a number, beyond what the column holds)
//   "534.09"    DOUBLE PRECISION -> Certain 53409 / 100, the one correctly
//               rounded division the engine makes (digits below 2^53, at most
//               kCertainDecimalsMax decimals, this thread rounding to nearest)
//   "534.09"    FLOAT            -> Certain: that double rounded to a float
//   "1E-5"      DOUBLE, FLOAT    -> Forecast: the text's nearest value (sent as text)
//   "10.7"      NUMERIC(15,2)    -> Certain 1070 x 10^-2
//   "5.025"     NUMERIC(15,2)    -> Forecast 503 x 10^-2 (half away from zero)
//   "1.5E-7"    NUMERIC(15,2)    -> Forecast 0 x 10^-2
//   "abc"       any              -> None
struct Prediction {
    enum class Level : std::uint8_t { None, Forecast, Certain };
    Level level = Level::None;
    StoredPrice value;  // null for None

    // The value where it is Certain.
    std::optional<StoredPrice> certain() const
    {
        return level == Level::Certain ? std::optional<StoredPrice>(value) : std::nullopt;
    }
};
Prediction predict(const std::string& literal, const PriceColumn& column);
inline constexpr int kCertainDecimalsMax = 15;

}  // namespace update
