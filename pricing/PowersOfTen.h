#pragma once
// Scaling by powers of ten. 10^0 .. 10^27 are exact in extended precision, so
// a scaling within that range is one multiplication or division with one
// rounding; larger scalings go in steps of 10^27 and round once per step.

#include "pricing/Extended.h"

namespace pricing {

inline constexpr int kLargestExactPowerOfTen = 27;

// 10^n for 0 <= n <= 27, exact.
Extended exactPowerOfTen(int n);

// x * 10^n for n >= 0, x / 10^-n for n < 0. Stops early once the value is
// zero or infinite, so huge exponents cost nothing; never throws.
Extended scaleByPowerOfTen(Extended x, long long n);

}  // namespace pricing
