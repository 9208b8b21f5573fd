// Money and extended values to text: two-decimal texts and the general form.

#include <cmath>
#include <cstdint>

#include "pricing/DecimalForm.h"
#include "pricing/NumberText.h"

namespace pricing {

namespace {

// Enough for a sign, 18 digits, separator, "E-4951" and zero padding.
class TextBuffer {
public:
    // There is no check for room here, so any new layout must stay within the 64 characters.
    void put(char c) { chars_[length_++] = c; }
    void putUnsigned(std::uint64_t value)
    {
        // The largest 64-bit value has 20 digits. They come out lowest first and are put in
        // reverse; the do-while makes 0 print as one digit.
        char reversed[20];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            put(reversed[--n]);
    }
    std::string str() const { return std::string(chars_, static_cast<std::size_t>(length_)); }

private:
    char chars_[64];
    int length_ = 0;
};

// d1[.d2...dn]E[-]x with x = E - 1.
void putExponentLayout(TextBuffer& out, const DecimalForm& form, char separator)
{
    out.put(form.digits[0]);
    if (form.count > 1) {
        out.put(separator);
        for (int i = 2; i <= form.count; ++i)
            out.put(form.digitAt(i));
    }
    out.put('E');
    // The form reads 0.d1d2..., so moving the point behind d1 lowers the exponent by one: E = 21
    // prints as E20.
    const int power = form.exponent - 1;
    if (power < 0)
        out.put('-');
    out.putUnsigned(static_cast<std::uint64_t>(power < 0 ? -power : power));
}

std::string nonFiniteText(Extended value)
{
    // NaN is tested first because it can carry a sign bit, which the text does not show.
    if (std::isnan(value))
        return "NAN";
    return std::signbit(value) ? "-INF" : "INF";
}

}  // namespace

std::string currencyToTwoDecimalText(Currency value, char decimalSeparator)
{
    // Magnitude in unsigned: the smallest count has no positive counterpart.
    const std::uint64_t magnitude = value.count < 0
                                        ? 0ULL - static_cast<std::uint64_t>(value.count)
                                        : static_cast<std::uint64_t>(value.count);
    // Counts are ten-thousandths, so rest is in hundredths of a cent and 50 is a tie that goes to
    // the even cent: 1.2350 has 123 cents and becomes 1.24, while 1.2450 has 124 and stays 1.24.
    std::uint64_t cents = magnitude / 100;
    const std::uint64_t rest = magnitude % 100;
    if (rest > 50 || (rest == 50 && cents % 2 == 1))
        ++cents;

    TextBuffer out;
    // A count of -50 rounds to 0 cents and prints as "0.00", without a sign.
    if (value.count < 0 && cents != 0)
        out.put('-');
    out.putUnsigned(cents / 100);
    out.put(decimalSeparator);
    out.put(static_cast<char>('0' + cents % 100 / 10));
    out.put(static_cast<char>('0' + cents % 10));
    return out.str();
}

std::string extendedToTwoDecimalText(Extended value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    DecimalForm form = toDecimalForm(value);
    // E is the number of digits before the point, so E + 2 keeps two decimals: 123.456 has E = 3,
    // keeps five digits and becomes 123.46.
    keepDigits(form, form.exponent + 2);

    TextBuffer out;
    if (form.negative && form.count > 0)
        out.put('-');
    // This must follow the rounding, because a carry may have raised E. Beyond 18 the digits no
    // longer reach the units place.
    if (form.exponent > 18) {
        putExponentLayout(out, form, decimalSeparator);
        return out.str();
    }
    if (form.exponent <= 0) {
        out.put('0');
    } else {
        // Trailing zeros were dropped, so 1200 is held as "12" with E = 4 and digitAt supplies the
        // two zeros.
        for (int i = 1; i <= form.exponent; ++i)
            out.put(form.digitAt(i));
    }
    out.put(decimalSeparator);
    // Decimal j sits at digit position E + j; positions below 1 are the
    // leading zeros of a value under 0.1.
    out.put(form.digitAt(form.exponent + 1));
    out.put(form.digitAt(form.exponent + 2));
    return out.str();
}

std::string floatToGeneralText(Extended value, char decimalSeparator)
{
    if (value == 0)
        return "0";
    if (!std::isfinite(value))
        return nonFiniteText(value);
    DecimalForm form = toDecimalForm(value);
    keepDigits(form, 15);

    TextBuffer out;
    if (std::signbit(value))
        out.put('-');
    // Plain digits serve E from -3 to 15: 0.0001 has E = -3 and stays plain, while 0.00001 has E =
    // -4 and becomes "1E-5".
    if (form.exponent > 15 || form.exponent < -3) {
        putExponentLayout(out, form, decimalSeparator);
    } else if (form.exponent <= 0) {
        out.put('0');
        out.put(decimalSeparator);
        // A value of 0.0012 has E = -2, so two zeros go between the separator and the digits.
        for (int i = form.exponent; i < 0; ++i)
            out.put('0');
        for (int i = 1; i <= form.count; ++i)
            out.put(form.digitAt(i));
    } else {
        for (int i = 1; i <= form.exponent; ++i)
            out.put(form.digitAt(i));
        // A whole number has no digits past the point and gets no separator: 12 prints as "12".
        if (form.count > form.exponent) {
            out.put(decimalSeparator);
            for (int i = form.exponent + 1; i <= form.count; ++i)
                out.put(form.digitAt(i));
        }
    }
    return out.str();
}

}  // namespace pricing
