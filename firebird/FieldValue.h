#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace firebird {

// How a fetched value is stored; every column is read as one of these.
enum class FieldKind : std::uint8_t { Text, Int16, Int32, Int64, Float, Double };

// A view of one fetched value: text bytes, or a number in native layout
// (integers carry the column's decimal scale, as the engine describes it).
struct FieldValue {
    FieldKind kind = FieldKind::Text;
    int scale = 0;
    const unsigned char* data = nullptr;
    unsigned length = 0;
    bool null = true;
};

// The value's bytes as a T, for a caller that knows the kind.
template <typename T>
T loadValue(const FieldValue& value)
{
    T result;
    std::memcpy(&result, value.data, sizeof result);
    return result;
}

// An integer kind's value, before its decimal scale.
std::int64_t fieldInteger(const FieldValue& value);

// Text bytes unchanged; numbers as plain decimal text with a period:
// scaled integers with exactly their scale's decimals ("5.029", "-0.50"),
// floating values in general form with 15 significant digits (7 for FLOAT);
// null gives the empty text.
std::string fieldText(const FieldValue& value);
// The same text written into `into`, so a walk over many rows reuses one buffer.
void assignFieldText(const FieldValue& value, std::string& into);

// Numbers converted to double (scaled integers divided by their power of
// ten); text parsed as a number after trimming blanks; null gives 0.
// Throws DatabaseError for text that is not a number.
double fieldDouble(const FieldValue& value);

// A scaled integer as the engine stores NUMERIC values: 503 x 10^-2.
//   scaledText(503, -2) -> "5.03", scaledText(-5, -2) -> "-0.05", scaledText(12, 1) -> "120"
std::string scaledText(std::int64_t digits, int scale);
// The same as a double: digits divided by (or times) their power of ten.
double scaledToDouble(std::int64_t digits, int scale);

}  // namespace firebird
