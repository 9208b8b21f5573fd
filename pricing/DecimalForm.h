#pragma once
// The 18-digit decimal form of an extended value, on which the two-decimal
// and the general text forms rest: |x| = 0.d1d2...d18 x 10^E.
//   E = floor(e * 19728 / 65536) + 1 from the binary exponent e;
//   s = |x| * 10^(18 - E) rounded to an integer, ties to even;
//   s >= 10^18: s = s / 10 (rounded again), E + 1.
// keepDigits() then rounds on the decimal digits, half away from zero.

#include <array>

#include "pricing/Extended.h"

namespace pricing {

struct DecimalForm {
    static constexpr int kMaxDigits = 18;
    std::array<char, kMaxDigits> digits{};  // '0'..'9'; only the first count are used
    int count = 0;                          // 0 for zero
    int exponent = 0;                       // E
    bool negative = false;                  // never set for zero

    char digitAt(int position) const  // 1-based; '0' where the digits run out
    {
        return position >= 1 && position <= count ? digits[position - 1] : '0';
    }
};

// All 18 digits of a finite x (zero gives no digits, E = 0, no sign).
DecimalForm toDecimalForm(Extended x);

// Keep p digits: a following digit of 5 or more adds one unit in place p,
// carrying left (a carry out of d1, or p = 0 rounding up, leaves "1" and
// raises E); then trailing zeros go. No digits left means zero, unsigned.
void keepDigits(DecimalForm& form, int p);

}  // namespace pricing
