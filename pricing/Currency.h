#pragma once
// The money value: a signed 64-bit count of ten-thousandths, so every decimal
// with at most four places is exact. 0.0500 is the count 500.

#include <compare>
#include <cstdint>

#include "pricing/Extended.h"

namespace pricing {

struct Currency {
    std::int64_t count = 0;

    static constexpr Currency fromCount(std::int64_t c) { return Currency{c}; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
};

// value x 10000 (one extended rounding), then the nearest count, ties to even.
// Only exact ties go to the even count. Throws InvalidOperation when the count
// does not fit 64 bits and for NaN or infinity.
//   example: toCurrency(0.125) -> 0.1250
//   example: toCurrency(0.03125) -> 0.0312
//   example: toCurrency(0.09375) -> 0.0938
//   example: toCurrency(-0.03125) -> -0.0312
//   example: toCurrency(double(1.23456)) -> 1.2346
//   example: toCurrency(double(0.05)) -> 0.0500
//   example: toCurrency(1e15) -> error "Invalid floating point operation"
Currency toCurrency(Extended value);

// count / 10000 with one extended rounding.
//   example: fromCurrency(12.3700) -> 12.37
Extended fromCurrency(Currency value);

}  // namespace pricing
