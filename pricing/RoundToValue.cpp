#include "pricing/RoundToValue.h"

#include <cmath>

#include "pricing/Errors.h"
#include "pricing/FloatOps.h"
#include "pricing/NumberText.h"
#include "pricing/TextOps.h"

namespace pricing {

namespace {

enum class Outcome { Keep, Cut, Half, Next };

constexpr std::int64_t kStepFiveCents = 500;
constexpr std::int64_t kStepTenCents = 1000;
constexpr std::int64_t kStepHalf = 5000;
constexpr std::int64_t kStepWhole = 10000;

// Money arithmetic on counts: exact, or an invalid operation when the result
// leaves the 64-bit count.
Currency countTimes(Currency value, std::int64_t factor)
{
    std::int64_t result;
    if (__builtin_mul_overflow(value.count, factor, &result))
        throw InvalidOperation();
    return Currency::fromCount(result);
}

Currency countPlus(Currency a, Currency b)
{
    std::int64_t result;
    if (__builtin_add_overflow(a.count, b.count, &result))
        throw InvalidOperation();
    return Currency::fromCount(result);
}

// |fraction part of x| in counts: 0, 1000, ..., 9000 for the values used here.
std::int64_t fractionCount(Extended x)
{
    return toCurrency(std::fabs(fractionPart(x))).count;
}

// Tables indexed by the digit under test, 1..9 (index 0 unused).
constexpr Outcome C = Outcome::Cut, H = Outcome::Half, X = Outcome::Next;
constexpr Outcome kTableA_N[10] = {C, C, C, H, H, H, H, H, X, X};
constexpr Outcome kTableA_U[10] = {C, H, H, H, H, H, X, X, X, X};
constexpr Outcome kTableA_D[10] = {C, C, C, C, C, H, H, H, H, H};
constexpr Outcome kTableB_N[10] = {C, C, C, C, C, X, X, X, X, X};
constexpr Outcome kTableB_U[10] = {C, X, X, X, X, X, X, X, X, X};
constexpr Outcome kTableB_D[10] = {C, C, C, C, C, C, C, C, C, C};

Outcome lookUp(char mode, std::int64_t stepCount, int digit, std::int64_t hundredths,
               std::int64_t adjustment)
{
    const bool tableA = stepCount == kStepFiveCents || stepCount == kStepHalf;
    const bool tableB = stepCount == kStepTenCents || stepCount == kStepWhole;
    if (!tableA && !tableB)
        return Outcome::Keep;
    switch (mode) {
    case 'N':
        if (tableB)
            return kTableB_N[digit];
        if (digit == 7 && hundredths >= 5000)
            return Outcome::Next;
        return kTableA_N[digit];
    case 'U':
        if (tableB)
            return kTableB_U[digit];
        if (digit == 5 && adjustment != 0)
            return Outcome::Next;
        return kTableA_U[digit];
    case 'D':
        return tableB ? kTableB_D[digit] : kTableA_D[digit];
    default:
        return Outcome::Keep;
    }
}

// 'N', 'U' or 'D' for the three modes, 0 for any other text.
char modeLetter(const std::string& mode)
{
    const std::string upper = upperCase(mode);
    if (upper == "N" || upper == "U" || upper == "D")
        return upper[0];
    return 0;
}

}  // namespace

long double RoundToValue(const std::string& mode, Currency value, Currency step,
                         char decimalSeparator)
{
    // Whole cents, exact ties to the even cent: the text round trip is exact.
    const Currency cents = toCurrency(
        textToExtended(currencyToTwoDecimalText(value, decimalSeparator), decimalSeparator));
    const Extended provisional = fromCurrency(cents);

    const bool largeStep = step.count >= kStepHalf;
    Extended scale;          // M
    Currency working;        // W
    std::int64_t hundredths;  // H
    if (largeStep) {
        scale = 1;
        const Extended tenTimes = fromCurrency(cents) * 10;
        hundredths = fractionCount(tenTimes);
        working = toCurrency(wholePart(tenTimes) / 10);
    } else {
        scale = 10;
        working = countTimes(cents, 10);
        hundredths = 0;
    }
    const Extended workingValue = fromCurrency(working);
    const std::int64_t testDigit = fractionCount(workingValue);  // F
    const Extended sign = cents.count < 0 ? -1 : 1;              // S
    const char letter = modeLetter(mode);

    // Steps of 0.5 and more: a tenths digit of 0 or 5 followed by a nonzero
    // hundredths digit; on 0 the value goes to the whole number at once.
    Currency adjustment;  // A
    if (largeStep && hundredths != 0 && (testDigit == 0 || testDigit == 5000) && letter != 0) {
        if (letter == 'U')
            adjustment = Currency::fromCount(cents.count < 0 ? -step.count : step.count);
        if (testDigit == 0)
            return fromCurrency(countPlus(working, adjustment));
    }
    if (testDigit == 0)
        return provisional;

    const int digit = static_cast<int>(testDigit / 1000);
    const Extended base = wholePart(workingValue);  // B
    switch (lookUp(letter, step.count, digit, hundredths, adjustment.count)) {
    case Outcome::Keep:
        return provisional;
    case Outcome::Cut:
        return base / scale;
    case Outcome::Half:
        return (base + sign * 0.5L) / scale;
    case Outcome::Next:
        return (base + sign) / scale;
    }
    return provisional;
}

}  // namespace pricing
