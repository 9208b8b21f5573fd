// Text to numbers and integers to text.

#include <charconv>
#include <cmath>
#include <optional>

#include "pricing/Errors.h"
#include "pricing/NumberText.h"
#include "pricing/PowersOfTen.h"

namespace pricing {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips an optional "+" or "-" at i; true when it was "-".
bool readSign(const std::string& text, std::size_t& i)
{
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return text[i++] == '-';
    return false;
}

// Skips blanks (the space character only) from i.
void skipBlanks(const std::string& text, std::size_t& i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
}

// Accepts both letter cases; -1 marks a character that is no hex digit.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Exponent digits are read only while the exponent so far is below this.
constexpr int kExponentDigitLimit = 500;

std::optional<Extended> parseExtended(const std::string& text, char separator)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    skipBlanks(text, i);
    // Blanks are skipped before the sign but not after it, so " -5" parses and "- 5" does not.
    const bool negative = readSign(text, i);

    Extended mantissa = 0;
    bool sawDigitOrSeparator = false;
    while (i < n && isDigit(text[i])) {
        mantissa = mantissa * 10 + (text[i] - '0');
        sawDigitOrSeparator = true;
        ++i;
    }
    long long decimals = 0;
    if (i < n && text[i] == separator) {
        // A separator counts even without digits around it, so "5.", ".5" and a lone "." all pass
        // the test below.
        sawDigitOrSeparator = true;
        ++i;
        while (i < n && isDigit(text[i])) {
            // Decimals join the same whole mantissa and are only counted: "12.34" gives 1234 with
            // 2 decimals, and one scaling at the end places the point.
            mantissa = mantissa * 10 + (text[i] - '0');
            ++decimals;
            ++i;
        }
    }
    if (!sawDigitOrSeparator)
        return std::nullopt;

    long long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        // No digits are required after the E, so "5E" reads like "5E0".
        const bool exponentNegative = readSign(text, i);
        // The exponent cannot pass 4999, reached from 499 by one more digit. For "1E5000" reading
        // stops at 500, and the leftover 0 makes the whole text fail.
        while (i < n && isDigit(text[i]) && exponent < kExponentDigitLimit) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    skipBlanks(text, i);
    if (i != n)
        return std::nullopt;

    const Extended value = scaleByPowerOfTen(mantissa, exponent - decimals);
    // A number too large for the extended range is refused like malformed text, so callers do not
    // receive infinity.
    if (std::isinf(value))
        return std::nullopt;
    return negative ? -value : value;
}

// Leading blanks are allowed, but unlike in parseExtended trailing ones are not: " 12" parses and
// "12 " fails.
std::optional<std::int32_t> parseInt(const std::string& text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    skipBlanks(text, i);
    const bool negative = readSign(text, i);

    bool hex = false;
    // Hex is written as "$1F", "x1F" or "0x1F", after the sign if there is one. A lone "0" has no
    // second character and stays decimal.
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Refuses a text that ends after its sign or prefix, such as "-" or "$", which would otherwise
    // read as 0.
    if (i == n)
        return std::nullopt;

    if (hex) {
        std::uint32_t value = 0;
        for (; i < n; ++i) {
            const int digit = hexDigitValue(text[i]);
            // Above 0xFFFFFFF one more digit would push bits out of the 32. The test is on the
            // value, so leading zeros do not count against it.
            if (digit < 0 || value > 0xFFFFFFFu)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // The 32 bits are a signed value; negation wraps like the hardware.
        if (negative)
            value = 0u - value;
        // "$FFFFFFFF" therefore gives -1, and so does "-$1".
        return static_cast<std::int32_t>(value);
    }

    // This is one more than the largest positive result, because -2147483648 is valid; the same
    // magnitude without a minus is refused below.
    constexpr std::uint64_t kLargestMagnitude = 2147483648ULL;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Checking after each digit keeps the 64-bit magnitude from overflowing, however long the
        // text is.
        if (magnitude > kLargestMagnitude)
            return std::nullopt;
    }
    // Negated in 64 bits, since 2147483648 does not fit 32 signed bits before the minus is
    // applied.
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    if (magnitude == kLargestMagnitude)
        return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

}  // namespace

Extended textToExtended(const std::string& text, char decimalSeparator)
{
    if (const auto value = parseExtended(text, decimalSeparator))
        return *value;
    throw ConversionError::invalidFloat(text);
}

std::int32_t textToInt(const std::string& text)
{
    if (const auto value = parseInt(text))
        return *value;
    throw ConversionError::invalidInteger(text);
}

std::int32_t textToIntDefault(const std::string& text, std::int32_t defaultValue)
{
    // The default stands in for an out-of-range number as well as for malformed text.
    return parseInt(text).value_or(defaultValue);
}

std::string intToText(std::int32_t value)
{
    // The longest result, "-2147483648", takes 11 characters, so to_chars has room. It writes no
    // terminator, hence the end pointer gives the length.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace pricing
