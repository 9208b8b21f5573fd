/*
 * Turns a fetched value, which is a view of raw bytes with a kind and a scale, into text or a
 * double. Both conversions deal with null first and then go by the kind: text is copied or parsed,
 * floating values are loaded as they are, and integers are widened to 64 bits and then scaled.
 */
#include "firebird/FieldValue.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "firebird/DatabaseSession.h"

namespace firebird {
namespace {

template <typename T>
std::string floatingText(T number, int significantDigits)
{
    // Ample for 15 significant digits with sign, point and exponent, so the conversion cannot run
    // out of room.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, significantDigits);
    return std::string(buffer, result.ptr);
}

double parseNumber(const FieldValue& value)
{
    const char* begin = reinterpret_cast<const char*>(value.data);
    const char* end = begin + value.length;
    while (begin != end && *begin == ' ')
        ++begin;
    while (end != begin && end[-1] == ' ')
        --end;
    // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
    const char* digits = (begin != end && *begin == '+') ? begin + 1 : begin;
    double number = 0;
    const auto result = std::from_chars(digits, end, number);
    // Parsing has to reach the end: "12a" yields 12 but stops early and is refused, as are blank
    // text and numbers out of range.
    if (begin == end || result.ec != std::errc{} || result.ptr != end)
        throw DatabaseError("'" + std::string(reinterpret_cast<const char*>(value.data), value.length) +
                            "' is not a valid floating point value");
    return number;
}

}  // namespace

std::string fieldText(const FieldValue& value)
{
    if (value.null)
        return {};
    switch (value.kind) {
    case FieldKind::Text: return std::string(reinterpret_cast<const char*>(value.data), value.length);
    case FieldKind::Float: return floatingText(loadValue<float>(value), 7);
    case FieldKind::Double: return floatingText(loadValue<double>(value), 15);
    default: return scaledText(fieldInteger(value), value.scale);
    }
}

void assignFieldText(const FieldValue& value, std::string& into)
{
    if (value.null)
        into.clear();
    else if (value.kind == FieldKind::Text)
        into.assign(reinterpret_cast<const char*>(value.data), value.length);
    else
        into = fieldText(value);
}

double fieldDouble(const FieldValue& value)
{
    if (value.null)
        return 0.0;
    switch (value.kind) {
    case FieldKind::Text: return parseNumber(value);
    case FieldKind::Float: return loadValue<float>(value);
    case FieldKind::Double: return loadValue<double>(value);
    default: return scaledToDouble(fieldInteger(value), value.scale);
    }
}

std::string scaledText(std::int64_t digits, int scale)
{
    const bool negative = digits < 0;
    // Negated as unsigned, because the smallest 64-bit integer has no positive counterpart in the
    // signed type.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(digits) : static_cast<std::uint64_t>(digits);
    std::string text = std::to_string(magnitude);
    if (scale > 0) {
        text.append(static_cast<std::size_t>(scale), '0');
    } else if (scale < 0) {
        const auto decimals = static_cast<std::size_t>(-scale);
        // Pads until a digit stands before the point: -5 at scale -2 starts as "5", gets 2 + 1 - 1
        // = 2 zeros, and "005" becomes "0.05" and then "-0.05".
        if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
        text.insert(text.size() - decimals, 1, '.');
    }
    return negative ? "-" + text : text;
}

double scaledToDouble(std::int64_t digits, int scale)
{
    // Powers of ten are exact up to 10^22, which covers every scale in use.
    double power = 1.0;
    for (int i = 0; i < (scale < 0 ? -scale : scale); ++i) power *= 10.0;
    const auto number = static_cast<double>(digits);
    // Dividing by 100 rounds once, whereas 0.01 is itself inexact as a double: 503 at scale -2
    // gives the double nearest to 5.03.
    return scale < 0 ? number / power : number * power;
}

std::int64_t fieldInteger(const FieldValue& value)
{
    switch (value.kind) {
    case FieldKind::Int16: return loadValue<std::int16_t>(value);
    case FieldKind::Int32: return loadValue<std::int32_t>(value);
    // Reads eight bytes, so only integer kinds that are not null may be passed in.
    default: return loadValue<std::int64_t>(value);
    }
}

}  // namespace firebird
