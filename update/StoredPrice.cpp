#include "update/StoredPrice.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "update/DatabaseSession.h"
#include "update/PreparedStatement.h"

namespace update {
namespace {

template <typename T>
T load(const unsigned char* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

std::string scaledText(std::int64_t digits, int scale)
{
    const bool negative = digits < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(digits) : static_cast<std::uint64_t>(digits);
    std::string text = std::to_string(magnitude);
    if (scale > 0) {
        text.append(static_cast<std::size_t>(scale), '0');
    } else if (scale < 0) {
        const auto decimals = static_cast<std::size_t>(-scale);
        if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
        text.insert(text.size() - decimals, 1, '.');
    }
    return negative ? "-" + text : text;
}

// "12.50" at scale -2 -> 1250; more decimals than the scale, or digits beyond
// 64 bits, give nullopt. Trailing zeros beyond the scale are accepted.
std::optional<std::int64_t> parseScaled(const std::string& text, int scale)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const int decimalsWanted = scale < 0 ? -scale : 0;
    std::uint64_t magnitude = 0;
    int decimals = 0;
    bool point = false, digit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digit = true;
        if (point && decimals == decimalsWanted) {
            if (c != '0') return std::nullopt;
            continue;
        }
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
        magnitude = magnitude * 10 + std::uint64_t(c - '0');
        if (point) ++decimals;
    }
    if (!digit) return std::nullopt;
    for (; decimals < decimalsWanted; ++decimals) {
        if (magnitude > std::numeric_limits<std::uint64_t>::max() / 10) return std::nullopt;
        magnitude *= 10;
    }
    if (scale > 0) {
        // A positive scale stores whole multiples of 10^scale.
        for (int s = 0; s < scale; ++s) {
            if (magnitude % 10 != 0) return std::nullopt;
            magnitude /= 10;
        }
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude) : static_cast<std::int64_t>(magnitude);
}

template <typename T>
std::optional<T> parseFloating(const std::string& text)
{
    T value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (begin == end || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

template <typename T>
std::string shortestText(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double powerOfTen(int exponent)
{
    double result = 1.0;
    for (int i = 0; i < exponent; ++i) result *= 10.0;
    return result;
}

}  // namespace

StoredPrice StoredPrice::ofDouble(double value)
{
    StoredPrice price;
    price.kind_ = Kind::Double;
    price.digits_ = std::bit_cast<std::int64_t>(value);
    return price;
}

StoredPrice StoredPrice::ofFloat(float value)
{
    StoredPrice price;
    price.kind_ = Kind::Float;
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

StoredPrice StoredPrice::of(const FieldValue& value)
{
    if (value.null) return {};
    switch (value.kind) {
    case FieldKind::Double: return ofDouble(load<double>(value.data));
    case FieldKind::Float: return ofFloat(load<float>(value.data));
    case FieldKind::Int16: return ofScaled(load<std::int16_t>(value.data), value.scale);
    case FieldKind::Int32: return ofScaled(load<std::int32_t>(value.data), value.scale);
    case FieldKind::Int64: return ofScaled(load<std::int64_t>(value.data), value.scale);
    case FieldKind::Text: break;
    }
    throw DatabaseError("The price column does not hold numbers");
}

StoredPrice StoredPrice::zeroOf(FieldKind kind, int scale)
{
    switch (kind) {
    case FieldKind::Double: return ofDouble(0.0);
    case FieldKind::Float: return ofFloat(0.0f);
    case FieldKind::Text: break;
    default: return ofScaled(0, scale);
    }
    throw DatabaseError("The price column does not hold numbers");
}

std::optional<StoredPrice> StoredPrice::parse(const std::string& text, const StoredPrice& column)
{
    switch (column.kind_) {
    case Kind::Double:
        if (auto value = parseFloating<double>(text)) return ofDouble(*value);
        return std::nullopt;
    case Kind::Float:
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
    case Kind::Scaled: {
        const auto number = static_cast<double>(digits_);
        return scale_ < 0 ? number / powerOfTen(-scale_) : number * powerOfTen(scale_);
    }
    case Kind::Null: break;
    }
    return 0.0;
}

std::string StoredPrice::text() const
{
    switch (kind_) {
    case Kind::Double: return shortestText(std::bit_cast<double>(digits_));
    case Kind::Float: return shortestText(std::bit_cast<float>(static_cast<std::int32_t>(digits_)));
    case Kind::Scaled: return scaledText(digits_, scale_);
    case Kind::Null: break;
    }
    return {};
}

void StoredPrice::bind(PreparedStatement& statement, unsigned index) const
{
    switch (kind_) {
    case Kind::Double: statement.setDouble(index, std::bit_cast<double>(digits_)); break;
    // A float widens to a double exactly, and the engine narrows it back exactly.
    case Kind::Float: statement.setDouble(index, toDouble()); break;
    case Kind::Scaled: statement.setScaledInt64(index, digits_, scale_); break;
    case Kind::Null: statement.setNull(index); break;
    }
}

}  // namespace update
