/*
 * Turns column values and texts into one comparable form and back. A kind, a scale and a 64-bit
 * integer hold the value: the raw bits of a double or float, or the digits of a scaled number.
 * Three readers of text differ in strictness: parse wants an exact value for a scaled column,
 * certainOf answers only where the stored result can be computed beforehand, and forecastOf rounds
 * as the engine is expected to. Each takes an existing price as its model for kind and scale, so a
 * null model yields nullopt.
 */
#include "update/StoredPrice.h"

#include <bit>
#include <charconv>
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

// "12.50" at scale -2 -> 1250: the text's exact value at the column's scale;
// nullopt when it has more (nonzero) decimals than the scale or does not fit.
std::optional<std::int64_t> parseScaled(const std::string& text, int scale)
{
    const std::optional<ExactNumeric> exact = exactNumericOf(text);
    if (!exact) return std::nullopt;
    std::int64_t digits = exact->digits;
    // At a column scale of -2, 5030 x 10^-3 loses its final 0 and becomes 503, while 5029 x 10^-3
    // is refused at the 9, because dropping that digit would change the value.
    for (int s = exact->scale; s < scale; ++s) {  // drop decimals the column does not keep
        if (digits % 10 != 0) return std::nullopt;
        digits /= 10;
    }
    for (int s = exact->scale; s > scale; --s) {  // pad to the column's decimals
        // Tested before multiplying, because signed overflow is undefined behaviour; digits that
        // would not fit 64 bits are refused instead.
        if (digits > std::numeric_limits<std::int64_t>::max() / 10 ||
            digits < std::numeric_limits<std::int64_t>::min() / 10)
            return std::nullopt;
        digits *= 10;
    }
    return digits;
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

}  // namespace

std::optional<StoredPrice> StoredPrice::certainOf(const std::string& literal, const StoredPrice& column)
{
    switch (column.kind_) {
    case Kind::Double:
    case Kind::Float: {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        static_assert(std::size(kPowersOfTen) == kCertainDecimalsMax + 1);
        // Integers up to 2^53 in magnitude convert to double without loss, and so do the powers of
        // ten in the table. Beyond that the dividend could already be rounded, and the quotient
        // rounded a second time.
        constexpr std::int64_t kExactDigitsMax = std::int64_t{1} << 53;
        const std::optional<ExactNumeric> exact = exactNumericOf(literal);
        if (!exact || exact->scale < -kCertainDecimalsMax || exact->digits > kExactDigitsMax ||
            exact->digits < -kExactDigitsMax || !roundsToNearest())
            return std::nullopt;
        // Both operands exact, so the quotient is the double nearest to the literal.
        const double value = static_cast<double>(exact->digits) / kPowersOfTen[-exact->scale];
        // A float column gets the double narrowed, not the literal read directly as a float:
        // rounding in two steps can end on a different float.
        return column.kind_ == Kind::Double ? ofDouble(value) : ofFloat(static_cast<float>(value));
    }
    case Kind::Scaled:
        if (const auto digits = parseScaled(literal, column.scale_)) return ofScaled(*digits, column.scale_);
        return std::nullopt;
    case Kind::Null: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<StoredPrice> StoredPrice::forecastOf(const std::string& literal, const StoredPrice& column)
{
    switch (column.kind_) {
    case Kind::Double:
        if (const auto value = parseFloating<double>(literal)) return ofDouble(*value);
        return std::nullopt;
    case Kind::Float:
        // Read as a double first and then narrowed, the same two steps as in certainOf.
        if (const auto value = parseFloating<double>(literal)) return ofFloat(static_cast<float>(*value));
        return std::nullopt;
    case Kind::Scaled: {
        // "1.5E-7" is 15 x 10^-8: the digits, their decimals, then the exponent.
        const std::size_t e = literal.find_first_of("eE");
        // Without an exponent e is npos, and substr then takes the whole literal.
        const std::optional<ExactNumeric> exact = exactNumericOf(literal.substr(0, e));
        if (!exact) return std::nullopt;
        std::int64_t digits = exact->digits;
        int scale = exact->scale;
        if (e != std::string::npos) {
            int exponent = 0;
            const char* begin = literal.data() + e + 1;
            const char* end = literal.data() + literal.size();
            if (begin != end && *begin == '+') ++begin;
            const auto result = std::from_chars(begin, end, exponent);
            // The limit of 400 either way keeps the addition to the scale from overflowing and the
            // loops below short.
            if (begin == end || result.ec != std::errc{} || result.ptr != end || exponent > 400 || exponent < -400)
                return std::nullopt;
            scale += exponent;
        }
        // Each round drops one digit, but only the last one dropped, the highest of them, rounds
        // the result. 5029 x 10^-3 at scale -2 leaves 502 with rest 9, giving 503. The remainder
        // carries the sign of the digits, so -5025 x 10^-3 has rest -5 and goes away from zero to
        // -503.
        for (; scale < column.scale_; ++scale) {  // the first digit dropped decides
            const std::int64_t rest = digits % 10;
            digits /= 10;
            if (scale + 1 == column.scale_ && (rest >= 5 || rest <= -5)) digits += rest > 0 ? 1 : -1;
        }
        // Also serves positive exponents: "1E2" is 1 at scale 2, and four rounds bring it to 10000
        // at scale -2, that is 100.00.
        for (; scale > column.scale_; --scale) {
            if (digits > std::numeric_limits<std::int64_t>::max() / 10 ||
                digits < std::numeric_limits<std::int64_t>::min() / 10)
                return std::nullopt;
            digits *= 10;
        }
        return ofScaled(digits, column.scale_);
    }
    case Kind::Null: break;
    }
    return std::nullopt;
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

StoredPrice StoredPrice::zeroOf(firebird::FieldKind kind, int scale)
{
    switch (kind) {
    case firebird::FieldKind::Double: return ofDouble(0.0);
    case firebird::FieldKind::Float: return ofFloat(0.0f);
    case firebird::FieldKind::Text: break;
    // The integer kinds all land here; the scale is what parse later needs, so a zero at scale -2
    // lets "10.7" be read as 1070.
    default: return ofScaled(0, scale);
    }
    throw firebird::DatabaseError("The price column does not hold numbers");
}

std::optional<StoredPrice> StoredPrice::parse(const std::string& text, const StoredPrice& column)
{
    switch (column.kind_) {
    case Kind::Double:
        if (auto value = parseFloating<double>(text)) return ofDouble(*value);
        return std::nullopt;
    case Kind::Float:
        // Read directly as a float, unlike in forecastOf: text() writes the shortest text for a
        // float, and this is the reading that restores its exact bits.
        if (auto value = parseFloating<float>(text)) return ofFloat(*value);
        return std::nullopt;
    case Kind::Scaled:
        if (auto digits = parseScaled(text, column.scale_)) return ofScaled(*digits, column.scale_);
        return std::nullopt;
    case Kind::Null: break;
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
