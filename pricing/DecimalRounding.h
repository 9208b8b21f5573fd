#pragma once
// Rounding to a number of decimals.

#include <cstdint>

#include "pricing/Extended.h"

namespace pricing {

// Halves away from zero, after first bringing the value to two decimals
// (two-decimal text read back), so digit counts of 2 and more give that
// back and 0 or 1 round a second time. A negative count rounds to tens,
// hundreds and so on. Throws RangeError outside -12..12 (checked after the
// two-decimal step).
//   example: RoundN(2.5, 0) -> 3
//   example: RoundN(-2.5, 0) -> -3
//   example: RoundN(2.4999, 0) -> 3
//   example: RoundN(123.456, 1) -> 123.5
//   example: RoundN(-0.05, 1) -> -0.1
//   example: RoundN(1.2345, 3) -> 1.23
//   example: RoundN(1249.99, -2) -> 1200
//   example: RoundN(1250, -2) -> 1300
//   example: RoundN(1, 13) -> error "RoundN: Value must be in -12..12"
long double RoundN(long double value, std::int32_t digits, char decimalSeparator = '.');

// Up to the next multiple of 10^-digits unless the value lies on one; a
// negative value is cut toward zero, which is upward too. The test compares
// the stored values exactly. Digit count 0 rounds to the nearest whole
// number, ties to even. Throws InvalidOperation when the value or the scaled
// fraction leaves 64 bits, FloatOverflow from 4933 digits on.
//   example: RoundUp(2.5, 0) -> 2
//   example: RoundUp(3.5, 0) -> 4
//   example: RoundUp(0.125, 2) -> 0.13
//   example: RoundUp(0.125, 1) -> 0.2
//   example: RoundUp(1.25, 2) -> 1.25
//   example: RoundUp(double(0.1), 2) -> 0.11
//   example: RoundUp(0.1, 2) -> 0.1
//   example: RoundUp(1, 4933) -> error "Floating point overflow"
long double RoundUp(long double value, std::uint16_t digits);

}  // namespace pricing
