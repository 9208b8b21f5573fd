/*
 * Rounds a value to a number of decimals in two different ways. RoundN goes through two-decimal
 * text and then rounds halves away from zero. RoundUp works on the value as stored and steps
 * upward unless its fraction already lies on a step.
 */
#include "pricing/DecimalRounding.h"

#include <array>

#include "pricing/Errors.h"
#include "pricing/FloatOps.h"
#include "pricing/NumberText.h"

namespace pricing {

namespace {

constexpr std::array<std::int64_t, 13> kPowersOfTen = {
    1LL,          10LL,          100LL,          1000LL,          10000LL,
    100000LL,     1000000LL,     10000000LL,     100000000LL,     1000000000LL,
    10000000000LL, 100000000000LL, 1000000000000LL};

// Whole part plus the whole part of twice the fraction: halves go away
// from zero.
Extended roundHalfAway(Extended y)
{
    // For -2.5 the whole part is -2 and twice the fraction is -1, which gives -3.
    return wholePart(y) + wholePart(2 * fractionPart(y));
}

}  // namespace

long double RoundN(long double value, std::int32_t digits, char decimalSeparator)
{
    // NaN and infinity become "NAN" and "INF", which do not parse, so they end in ConversionError
    // before the digit count is looked at.
    const Extended x =
        textToExtended(extendedToTwoDecimalText(value, decimalSeparator), decimalSeparator);
    if (digits < -12 || digits > 12)
        throw RangeError("RoundN: Value must be in -12..12");
    if (digits == 0)
        return roundHalfAway(x);
    const Extended power =
        static_cast<Extended>(kPowersOfTen[static_cast<std::size_t>(digits < 0 ? -digits : digits)]);
    if (digits > 0)
        return roundHalfAway(checkedMultiply(x, power)) / power;
    return checkedMultiply(roundHalfAway(x / power), power);
}

long double RoundUp(long double value, std::uint16_t digits)
{
    if (digits == 0)
        return static_cast<Extended>(roundToInt64(value));
    const Extended scale = power(10, digits);
    const Extended fraction = fractionPart(value);
    const Extended truncated = static_cast<Extended>(truncToInt64(fraction * scale)) / scale;
    // For a negative value the cut fraction is never below the real one, so this branch takes it:
    // -1.25 with one digit gives -1.2.
    if (!(truncated < fraction))
        return static_cast<Extended>(truncToInt64(value)) + truncated;
    // With one digit, 1.21 has a scaled fraction of 2.1; adding 1 and cutting gives 3, so the
    // result is 1.3.
    return static_cast<Extended>(truncToInt64(value)) +
           static_cast<Extended>(truncToInt64(fraction * scale + 1)) / scale;
}

}  // namespace pricing
