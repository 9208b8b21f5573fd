#pragma once
// Whole and fraction parts, conversions to 64-bit integers and powers, with
// the failures of the floating-point environment.

#include <cstdint>

#include "pricing/Extended.h"

namespace pricing {

// Cut toward zero.
//   example: wholePart(-2.7) -> -2
Extended wholePart(Extended x);

// x minus its whole part, with the sign of x. Infinity is invalid.
//   example: fractionPart(2.75) -> 0.75
//   example: fractionPart(-2.75) -> -0.75
Extended fractionPart(Extended x);

// Cut toward zero; InvalidOperation outside the 64-bit range or for NaN.
//   example: truncToInt64(-2.7) -> -2
//   example: truncToInt64(1e19) -> error "Invalid floating point operation"
std::int64_t truncToInt64(Extended x);

// Nearest, ties to even; InvalidOperation outside the 64-bit range or for NaN.
//   example: roundToInt64(2.5) -> 2
//   example: roundToInt64(3.5) -> 4
//   example: roundToInt64(-2.5) -> -2
//   example: roundToInt64(2.5000001) -> 3
std::int64_t roundToInt64(Extended x);

// Exponent 0 gives 1 (also for base 0); base 0 with a positive exponent gives
// 0; a whole exponent within 32 bits uses intPower; otherwise
// exp(exponent * ln(base)), where a negative base is invalid.
//   example: power(10, 2) -> 100
//   example: power(0, 0) -> 1
//   example: power(0, 3) -> 0
//   example: power(-8, 0.5) -> error "Invalid floating point operation"
//   example: power(0, -1) -> error "Floating point division by zero"
Extended power(Extended base, Extended exponent);

// Square-and-multiply from the lowest bit of |exponent|, each step rounded to
// extended; a negative exponent takes the reciprocal. 10^0..10^27 are exact.
//   example: intPower(10, 27) -> 1e27
//   example: intPower(2, -2) -> 0.25
//   example: intPower(10, 4933) -> error "Floating point overflow"
Extended intPower(Extended base, std::int32_t exponent);

}  // namespace pricing
