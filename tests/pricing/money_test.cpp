/*
 * Checks the conversions between Extended and Currency, whose count holds ten-thousandths of a
 * unit. Tables fix the rounding and the range limits of toCurrency. The round-trip tests then send
 * counts through text and back, and compare them with an independent rounding in integer
 * arithmetic. That chain covers currencyToTwoDecimalText, textToExtended and toCurrency together,
 * so a failure there may come from any of the three.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "pricing/Currency.h"
#include "pricing/Errors.h"
#include "pricing/NumberText.h"

namespace {

using pricing::Currency;
using pricing::Extended;

struct ToCurrencyCase {
    Extended value;
    std::int64_t count;
};

TEST(ToCurrency, RoundsTheScaledValueTiesToEven)
{
    // The fractions in 32nds are exact in binary, so they give true ties once scaled: 0.15625
    // becomes 1562.5 and goes to 1562, 0.21875 becomes 2187.5 and goes to 2188.
    const std::array<ToCurrencyCase, 12> cases = {{
        {0.125L, 1250},
        {0.03125L, 312},   // exact tie: even count
        {0.09375L, 938},   // exact tie: even count
        {0.15625L, 1562},
        {0.21875L, 2188},
        {-0.03125L, -312},
        {1.23456, 12346},  // the double
        {0.05, 500},       // the double, slightly above 0.05
        {0, 0},
        // Binary fractions next to the ends of the count range.
        {922337203685477.580078125L, 9223372036854775801},
        {-922337203685477.580078125L, -9223372036854775801},
        {-922337203685477.5L, -9223372036854775000},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::toCurrency(c.value).count, c.count) << static_cast<double>(c.value);
}

TEST(ToCurrency, KeepsTheQuotientInExtendedPrecision)
{
    // Widening the dividend makes the whole division run in extended precision. The quotient
    // reaches toCurrency without first being rounded to double.
    const double price = 10.60;
    const double factor = 1.06;
    EXPECT_EQ(pricing::toCurrency(static_cast<Extended>(price) / factor).count, 100000);
}

TEST(ToCurrency, OutOfRangeIsAnInvalidOperation)
{
    // The third and fourth values scale to roughly 13 and 32 counts beyond the ends of int64, so
    // they catch a range check that is only roughly right.
    const std::array<Extended, 6> outside = {
        1e15L, -1e15L, 922337203685477.58203125L, -922337203685477.583984375L,
        std::numeric_limits<Extended>::infinity(), std::numeric_limits<Extended>::quiet_NaN()};
    for (const Extended value : outside) {
        EXPECT_THROW(
            {
                try {
                    pricing::toCurrency(value);
                } catch (const pricing::InvalidOperation& e) {
                    EXPECT_STREQ(e.what(), "Invalid floating point operation");
                    // Thrown again so that EXPECT_THROW still sees the exception once its message
                    // has been compared.
                    throw;
                }
            },
            pricing::InvalidOperation)
            << static_cast<double>(value);
    }
}

TEST(FromCurrency, DividesTheCountOnce)
{
    // A single division is rounded once and so gives the extended value nearest to the decimal,
    // the same one the literal denotes. Multiplying by 0.0001 would add the error of that factor.
    EXPECT_EQ(pricing::fromCurrency(Currency::fromCount(123700)), 12.37L);
    EXPECT_EQ(pricing::fromCurrency(Currency::fromCount(-500)), -0.05L);
    EXPECT_EQ(pricing::fromCurrency(Currency::fromCount(std::numeric_limits<std::int64_t>::min())),
              -922337203685477.5808L);
}

// Two-decimal text, read back and converted, is the value rounded to whole
// cents with ties to even. Rounding to cents depends on that.
std::int64_t roundedToCents(std::int64_t count)
{
    // The magnitude of the lowest count does not fit in int64, so the sign is removed in the wider
    // type.
    const __int128 value = count;
    const __int128 magnitude = value < 0 ? -value : value;
    __int128 cents = magnitude / 100;
    const __int128 rest = magnitude % 100;
    // For 23450 the rest is 50 and 234 is even, so it stays; for 23550 the odd 235 goes up to 236.
    if (rest > 50 || (rest == 50 && (cents & 1) != 0))
        ++cents;
    return static_cast<std::int64_t>((value < 0 ? -cents : cents) * 100);
}

void expectRoundTrip(std::int64_t count, char separator)
{
    const Currency value = Currency::fromCount(count);
    const std::string text = pricing::currencyToTwoDecimalText(value, separator);
    const Currency back = pricing::toCurrency(pricing::textToExtended(text, separator));
    ASSERT_EQ(back.count, roundedToCents(count)) << count << " as " << text;
}

TEST(TwoDecimalRoundTrip, HoldsAtTheEndsOfTheMoneyRange)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Rounding to even repeats every 200 counts, so each window of 20000 covers all remainders
    // with even and odd cents. The third call runs through zero, from -10000 to 9999.
    for (std::int64_t offset = 0; offset < 20000; ++offset) {
        expectRoundTrip(kMax - offset, '.');
        expectRoundTrip(kMin + offset, '.');
        expectRoundTrip(offset - 10000, '.');
    }
}

TEST(TwoDecimalRoundTrip, HoldsForASeededRandomSampleOfCounts)
{
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> bits(0, 63);
    for (int i = 0; i < 1'000'000; ++i) {
        // An arithmetic shift spreads the sample over all magnitudes and signs.
        const std::int64_t count = static_cast<std::int64_t>(random()) >> bits(random);
        expectRoundTrip(count, i % 7 == 0 ? ',' : '.');
        // The ASSERT in the helper ends only the helper. Without this check one fault could print
        // up to a million failures.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
