/*
 * Splits values into whole and fraction parts, converts them to 64-bit integers and raises them to
 * powers. Both conversions round first and share one range check. power settles the special cases
 * in order, gives whole exponents to intPower and uses exp and log for the rest.
 */
#include "pricing/FloatOps.h"

#include <cmath>

#include "pricing/Errors.h"

namespace pricing {

namespace {

constexpr Extended kTwoToThe63 = 9223372036854775808.0L;

std::int64_t toInt64(Extended whole)
{
    if (!(whole >= -kTwoToThe63 && whole < kTwoToThe63))  // also rejects NaN
        throw InvalidOperation();
    return static_cast<std::int64_t>(whole);
}

}  // namespace

Extended wholePart(Extended x)
{
    return std::trunc(x);
}

Extended fractionPart(Extended x)
{
    if (std::isinf(x))
        throw InvalidOperation();  // inf - inf
    return x - std::trunc(x);
}

std::int64_t truncToInt64(Extended x)
{
    return toInt64(std::trunc(x));
}

std::int64_t roundToInt64(Extended x)
{
    return toInt64(roundHalfEven(x));
}

Extended intPower(Extended base, std::int32_t exponent)
{
    // Negating as unsigned also works for -2147483648, whose magnitude does not fit the signed
    // type.
    std::uint32_t bits = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                      : static_cast<std::uint32_t>(exponent);
    const bool finiteBase = std::isfinite(base);
    Extended result = 1;
    // For exponent 5, binary 101, the result takes base, then base is squared twice and the result
    // takes base^4.
    while (bits != 0) {
        if (bits & 1u)
            result = result * base;
        bits >>= 1;
        // There is no squaring after the last bit, since an unused square could overflow and throw
        // although the result fits.
        if (bits != 0)
            base = base * base;
        if (finiteBase && (std::isinf(result) || std::isinf(base)))
            throw FloatOverflow();
    }
    if (exponent < 0)
        return checkedDivide(1, result);
    return result;
}

Extended power(Extended base, Extended exponent)
{
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    // An infinite exponent equals its own truncation, so the size test is what keeps it away from
    // the cast.
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0L)
        return intPower(base, static_cast<std::int32_t>(exponent));
    if (base < 0)
        throw InvalidOperation();  // logarithm of a negative base
    if (base == 0)
        throw DivisionByZero();  // logarithm of zero
    const Extended exponentTimesLog = checkedMultiply(exponent, std::log(base));
    const Extended result = std::exp(exponentTimesLog);
    if (std::isinf(result) && std::isfinite(exponentTimesLog))
        throw FloatOverflow();
    return result;
}

}  // namespace pricing
