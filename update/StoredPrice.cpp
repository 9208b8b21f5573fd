#include "update/StoredPrice.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceLiteral.h"

namespace update {
namespace {

// digits x 10^scale at another scale, rounded half away from zero by the
// first digit dropped when `round`; nullopt when a digit would be dropped
// without `round`, or the value does not fit.
struct Rescaled {
    std::int64_t digits;
    bool rounded;
};
std::optional<Rescaled> rescaled(std::int64_t digits, int scale, int toScale, bool round)
{
    bool rounded = false;
    for (; scale < toScale; ++scale) {
        const std::int64_t rest = digits % 10;
        digits /= 10;
        if (rest == 0) continue;
        if (!round) return std::nullopt;
        rounded = true;
        if (scale + 1 == toScale && (rest >= 5 || rest <= -5)) digits += rest > 0 ? 1 : -1;
    }
    for (; scale > toScale; --scale) {
        if (digits > std::numeric_limits<std::int64_t>::max() / 10 ||
            digits < std::numeric_limits<std::int64_t>::min() / 10)
            return std::nullopt;
        digits *= 10;
    }
    return Rescaled{digits, rounded};
}

// "1.5E-7" is 15 x 10^-8: a plain decimal's digits and decimals, then its
// exponent, if any.
struct Decimal {
    ExactNumeric exact;
    bool exponent;
};
std::optional<Decimal> decimalOf(const std::string& text)
{
    const std::size_t e = text.find_first_of("eE");
    std::optional<ExactNumeric> exact = exactNumericOf(e == std::string::npos ? text : text.substr(0, e));
    if (!exact) return std::nullopt;
    if (e == std::string::npos) return Decimal{*exact, false};
    int exponent = 0;
    const char* begin = text.data() + e + 1;
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, exponent);
    if (begin == end || result.ec != std::errc{} || result.ptr != end || exponent > 400 || exponent < -400)
        return std::nullopt;
    exact->scale += exponent;
    return Decimal{*exact, true};
}

template <typename T>
std::optional<T> parseFloating(const std::string& text)
{
    T value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading minus but no plus, so the plus is skipped here.
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    // The whole text must be consumed, so "10.7x" is refused rather than read as 10.7; a number
    // out of the type's range is refused too.
    if (begin == end || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

template <typename T>
std::string shortestText(T value)
{
    // Without a precision, to_chars writes the shortest text that reads back to the same T, so T
    // matters: 0.1f gives "0.1", but widened to double first it would give "0.10000000149011612".
    // The buffer is ample for a double, hence no check of the result's error.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Whether this thread's doubles round to nearest, as the engine's do.
bool roundsToNearest()
{
#if defined(__SSE2__)
    // Both bits clear means round to nearest. In another mode the quotient in certainOf could
    // differ in its last bit from the one the engine stores.
    return (_mm_getcsr() & 0x6000) == 0;  // the SSE rounding-control bits
#else
    return false;  // unknown here: let the engine say
#endif
}

// A floating column: the double the engine makes of the literal, and how sure.
std::optional<Prediction> predictDouble(const std::string& literal)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static_assert(std::size(kPowersOfTen) == kCertainDecimalsMax + 1);
    constexpr std::int64_t kExactDigitsMax = std::int64_t{1} << 53;
    if (const std::optional<ExactNumeric> exact = exactNumericOf(literal)) {
        if (exact->scale >= -kCertainDecimalsMax && exact->digits <= kExactDigitsMax &&
            exact->digits >= -kExactDigitsMax && roundsToNearest())
            // Both operands exact, so the quotient is the double nearest to the literal.
            return Prediction{Prediction::Level::Certain,
                              StoredPrice::ofDouble(static_cast<double>(exact->digits) / kPowersOfTen[-exact->scale])};
        // The bound exact numeric, as the engine turns it into a double.
        return Prediction{Prediction::Level::Forecast,
                          StoredPrice::ofDouble(firebird::scaledToDouble(exact->digits, exact->scale))};
    }
    const std::optional<double> value = parseFloating<double>(literal);  // text, the engine converts it
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return Prediction{Prediction::Level::Forecast, StoredPrice::ofDouble(*value)};
}

}  // namespace

Prediction predict(const std::string& literal, const PriceColumn& column)
{
    switch (column.kind()) {
    case PriceColumn::Kind::Double:
        if (const auto predicted = predictDouble(literal)) return *predicted;
        break;
    case PriceColumn::Kind::Float:
        // The engine makes the double, then narrows it to the column's float.
        if (const auto predicted = predictDouble(literal)) {
            const auto value = static_cast<float>(predicted->value.toDouble());
            if (std::isfinite(value)) return Prediction{predicted->level, StoredPrice::ofFloat(value)};
        }
        break;
    case PriceColumn::Kind::Scaled: {
        const std::optional<Decimal> decimal = decimalOf(literal);
        if (!decimal) break;
        const auto digits = rescaled(decimal->exact.digits, decimal->exact.scale, column.scale(), true);
        if (!digits) break;  // beyond what the column holds: the engine refuses it
        // A text (an exponent) is the engine's to convert; so is rounding.
        const bool certain = !decimal->exponent && !digits->rounded;
        return Prediction{certain ? Prediction::Level::Certain : Prediction::Level::Forecast,
                          StoredPrice::ofScaled(digits->digits, column.scale())};
    }
    }
    return {};
}

StoredPrice StoredPrice::ofDouble(double value)
{
    StoredPrice price;
    price.kind_ = Kind::Double;
    // Keeping the bits rather than a number lets the defaulted comparison work on integers, so a
    // NaN equals itself when its bits match. The scale stays 0, as it plays no part for this kind.
    price.digits_ = std::bit_cast<std::int64_t>(value);
    return price;
}

StoredPrice StoredPrice::ofFloat(float value)
{
    StoredPrice price;
    price.kind_ = Kind::Float;
    // The 32 bits are sign-extended into the 64-bit field; readers cast back to int32 first, which
    // restores the same pattern for negative floats as well.
    price.digits_ = std::bit_cast<std::int32_t>(value);
    return price;
}

StoredPrice StoredPrice::ofScaled(std::int64_t digits, int scale)
{
    StoredPrice price;
    price.kind_ = Kind::Scaled;
    price.digits_ = digits;
    price.scale_ = scale;
    return price;
}

StoredPrice StoredPrice::of(const firebird::FieldValue& value)
{
    // A null keeps neither the column's type nor its scale, so it cannot serve as the model for
    // reading a text; zeroOf supplies one instead.
    if (value.null) return {};
    switch (value.kind) {
    case firebird::FieldKind::Double: return ofDouble(firebird::loadValue<double>(value));
    case firebird::FieldKind::Float: return ofFloat(firebird::loadValue<float>(value));
    case firebird::FieldKind::Int16:
    case firebird::FieldKind::Int32:
    case firebird::FieldKind::Int64: return ofScaled(firebird::fieldInteger(value), value.scale);
    case firebird::FieldKind::Text: break;
    }
    throw firebird::DatabaseError("The price column does not hold numbers");
}

std::optional<StoredPrice> StoredPrice::parse(const std::string& text, const PriceColumn& column)
{
    switch (column.kind()) {
    case PriceColumn::Kind::Double:
        if (auto value = parseFloating<double>(text)) return ofDouble(*value);
        return std::nullopt;
    case PriceColumn::Kind::Float:
        if (auto value = parseFloating<float>(text)) return ofFloat(*value);
        return std::nullopt;
    case PriceColumn::Kind::Scaled: {
        const std::optional<ExactNumeric> exact = exactNumericOf(text);
        if (!exact) return std::nullopt;
        if (auto digits = rescaled(exact->digits, exact->scale, column.scale(), false))
            return ofScaled(digits->digits, column.scale());
        return std::nullopt;
    }
    }
    return std::nullopt;
}

double StoredPrice::toDouble() const
{
    switch (kind_) {
    case Kind::Double: return std::bit_cast<double>(digits_);
    case Kind::Float: return std::bit_cast<float>(static_cast<std::int32_t>(digits_));
    case Kind::Scaled: return firebird::scaledToDouble(digits_, scale_);
    case Kind::Null: break;
    }
    // A null reads the same as a real zero here, so callers that must tell them apart need
    // isNull().
    return 0.0;
}

std::string StoredPrice::text() const
{
    switch (kind_) {
    case Kind::Double: return shortestText(std::bit_cast<double>(digits_));
    case Kind::Float: return shortestText(std::bit_cast<float>(static_cast<std::int32_t>(digits_)));
    case Kind::Scaled: return firebird::scaledText(digits_, scale_);
    case Kind::Null: break;
    }
    return {};
}

void StoredPrice::bind(firebird::PreparedStatement& statement, unsigned index) const
{
    switch (kind_) {
    case Kind::Double: statement.setDouble(index, std::bit_cast<double>(digits_)); break;
    // A float widens to a double exactly, and the engine narrows it back exactly.
    case Kind::Float: statement.setDouble(index, toDouble()); break;
    case Kind::Scaled: statement.setScaledInt64(index, digits_, scale_); break;
    // In SQL an equality test against a null is never true, so a null bound as a guard in "M_Price
    // = :guard" matches no row.
    case Kind::Null: statement.setNull(index); break;
    }
}

}  // namespace update
