#pragma once
// Rounding a money value onto the grid of a price step by digit tables.
//
// The value is first brought to whole cents (two-decimal text read back, so
// exact ties go to the even cent). Then one decimal digit D decides:
//   steps 0.05 / 0.1 look at the hundredths digit, 0.5 / 1.0 at the tenths;
//   0.05 and 0.5 use table A, 0.1 and 1.0 table B; other steps keep the cents.
// Table A   D: 1    2    3    4    5    6    7    8    9
//   "N"        cut  cut  half half half half half next next  (7: next if h >= 5, step 0.5)
//   "U"        half half half half half next next next next  (5: next if h != 0, step 0.5)
//   "D"        cut  cut  cut  cut  half half half half half
// Table B: "N" cut for 1-4, next for 5-9; "U" always next; "D" always cut.
// cut = toward zero to the grid line, half = half a grid unit beyond it,
// next = a whole unit beyond it, always away from zero. For steps of 0.5 and
// more a tenths digit of 0 with a nonzero hundredths digit goes down to the
// whole number ("U": plus the step away from zero).
// The mode is upper-cased; any mode but N, U, D keeps the cents.
//
//   example: RoundToValue("N", 12.3300, 0.0500) -> 12.35
//   example: RoundToValue("N", 12.3200, 0.0500) -> 12.3
//   example: RoundToValue("N", 12.3800, 0.0500) -> 12.4
//   example: RoundToValue("N", 12.3250, 0.0500) -> 12.3
//   example: RoundToValue("N", -12.3300, 0.0500) -> -12.35
//   example: RoundToValue("U", 12.3100, 0.0500) -> 12.35
//   example: RoundToValue("D", 12.3900, 0.0500) -> 12.35
//   example: RoundToValue("N", 12.3500, 0.1000) -> 12.4
//   example: RoundToValue("N", 12.7400, 0.5000) -> 12.5
//   example: RoundToValue("N", 12.7500, 0.5000) -> 13
//   example: RoundToValue("U", 12.0700, 2.0000) -> 14
//   example: RoundToValue("X", 12.3700, 0.0500) -> 12.37

#include <string>

#include "pricing/Currency.h"

namespace pricing {

// The result is the exact decimal outcome rounded once to an extended value.
// Throws InvalidOperation when ten times the cents value leaves the money
// range (small steps, |value| >= 92233720368547.76).
long double RoundToValue(const std::string& mode, Currency value, Currency step,
                         char decimalSeparator = '.');

}  // namespace pricing
