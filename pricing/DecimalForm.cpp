/*
 * Turns an extended value into 18 decimal digits and an exponent, then shortens them by decimal
 * rounding. toDecimalForm scales the magnitude to an integer and splits off its digits; keepDigits
 * works on those characters alone, without further binary arithmetic.
 */
#include "pricing/DecimalForm.h"

#include <cmath>
#include <cstdint>

#include "pricing/PowersOfTen.h"

namespace pricing {

namespace {

constexpr Extended kTenToThe18 = 1e18L;

void makeZero(DecimalForm& form)
{
    form.count = 0;
    form.exponent = 0;
    form.negative = false;
}

// 10^E estimated from the binary exponent; may be one off for huge
// exponents, which the s >= 10^18 step or a leading zero digit absorbs.
int decimalExponentEstimate(Extended magnitude)
{
    const int e = std::ilogb(magnitude);
    // For 0.5, e is -1 and the shift gives -1, so E is 0; cutting toward zero would give 1.
    return ((e * 19728) >> 16) + 1;  // arithmetic shift floors negatives
}

}  // namespace

DecimalForm toDecimalForm(Extended x)
{
    DecimalForm form;
    if (x == 0)
        return form;
    form.negative = std::signbit(x);
    const Extended magnitude = std::fabs(x);
    int exponent = decimalExponentEstimate(magnitude);

    Extended s = roundHalfEven(scaleByPowerOfTen(magnitude, 18LL - exponent));
    // The estimate can be one too low: 12 has e = 3, so E starts at 1 and s is 1.2 x 10^18.
    // Dividing by 10 restores 18 digits with E = 2.
    if (s >= kTenToThe18) {
        s = roundHalfEven(s / 10);
        ++exponent;
    }

    std::uint64_t value = static_cast<std::uint64_t>(s);
    for (int i = DecimalForm::kMaxDigits - 1; i >= 0; --i) {
        form.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    form.count = DecimalForm::kMaxDigits;
    form.exponent = exponent;
    return form;
}

void keepDigits(DecimalForm& form, int p)
{
    if (form.count == 0)
        return;
    // The first digit lies at least two places below the last one kept, so even a 9 there cannot
    // round up.
    if (p < 0) {
        makeZero(form);
        return;
    }
    if (p < form.count) {
        const bool roundUp = form.digits[static_cast<std::size_t>(p)] >= '5';
        form.count = p;
        if (roundUp) {
            int i = p - 1;
            while (i >= 0 && form.digits[static_cast<std::size_t>(i)] == '9')
                --i;
            if (i >= 0) {
                ++form.digits[static_cast<std::size_t>(i)];
                // With digits 1995 and p = 3 the 5 rounds up, both nines are passed over and the 1
                // becomes 2, leaving one digit.
                form.count = i + 1;  // the nines after it became zeros
            } else {
                form.digits[0] = '1';
                form.count = 1;
                ++form.exponent;
            }
        }
    }
    while (form.count > 0 && form.digits[static_cast<std::size_t>(form.count - 1)] == '0')
        --form.count;
    if (form.count == 0)
        makeZero(form);
}

}  // namespace pricing
