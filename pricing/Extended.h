#pragma once
// The extended value: x87 80-bit format with a 64-bit significand. All price
// arithmetic runs in it; doubles are only the stored form.

#include <limits>

namespace pricing {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "prices need the x87 extended format (64-bit significand)");

// Round to a whole number, ties to even (the process keeps round-to-nearest).
Extended roundHalfEven(Extended x);

// Division and multiplication that report the failures the x87 unit would
// signal: 0/0, inf/inf, 0*inf are invalid; x/0 is a division by zero; a finite
// computation that leaves the extended range is an overflow.
Extended checkedDivide(Extended dividend, Extended divisor);
Extended checkedMultiply(Extended a, Extended b);

}  // namespace pricing
