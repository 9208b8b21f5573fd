/*
 * Converts between extended values and 64-bit money counts, refusing values that no count can
 * hold.
 */
#include "pricing/Currency.h"

#include <cmath>

#include "pricing/Errors.h"

namespace pricing {

namespace {
constexpr Extended kCountsPerUnit = 10000.0L;
constexpr Extended kTwoToThe63 = 9223372036854775808.0L;
}  // namespace

Currency toCurrency(Extended value)
{
    if (!std::isfinite(value))
        throw InvalidOperation();
    const Extended counts = roundHalfEven(checkedMultiply(value, kCountsPerUnit));
    // The range is half open: -2^63 fits but 2^63 does not, and this test must come before the
    // cast.
    if (counts < -kTwoToThe63 || counts >= kTwoToThe63)
        throw InvalidOperation();
    return Currency::fromCount(static_cast<std::int64_t>(counts));
}

Extended fromCurrency(Currency value)
{
    return static_cast<Extended>(value.count) / kCountsPerUnit;
}

}  // namespace pricing
