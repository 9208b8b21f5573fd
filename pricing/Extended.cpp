/*
 * Rounds, divides and multiplies extended values, turning failures that would otherwise pass on as
 * infinity or NaN into exceptions.
 */
#include "pricing/Extended.h"

#include <cmath>

#include "pricing/Errors.h"

namespace pricing {

Extended roundHalfEven(Extended x)
{
    // rint follows the current rounding mode, so ties go to even only under round-to-nearest.
    return std::rint(x);
}

Extended checkedDivide(Extended dividend, Extended divisor)
{
    if (divisor == 0) {
        // A NaN dividend passes through before the zero tests can throw.
        if (std::isnan(dividend))
            return dividend;
        if (dividend == 0)
            throw InvalidOperation();
        throw DivisionByZero();
    }
    if (std::isinf(dividend) && std::isinf(divisor))
        throw InvalidOperation();
    const Extended quotient = dividend / divisor;
    // Only an infinity made from finite operands is an overflow; inf / 2 stays inf.
    if (std::isinf(quotient) && std::isfinite(dividend))
        throw FloatOverflow();
    return quotient;
}

Extended checkedMultiply(Extended a, Extended b)
{
    if ((a == 0 && std::isinf(b)) || (b == 0 && std::isinf(a)))
        throw InvalidOperation();
    const Extended product = a * b;
    if (std::isinf(product) && std::isfinite(a) && std::isfinite(b))
        throw FloatOverflow();
    return product;
}

}  // namespace pricing
