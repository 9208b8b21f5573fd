/*
 * Pins the results and failures of the whole-part, truncation, rounding and power functions for
 * Extended values. Most tests walk a table of inputs and expected results and compare with exact
 * equality, so a result that is off by one bit fails. The tables lean on values that need a 64-bit
 * significand, such as 2^63 - 1, which a double cannot hold. Failures are checked as exceptions,
 * for the powers by their message too. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "pricing/Errors.h"
#include "pricing/FloatOps.h"

namespace {

using pricing::Extended;

constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

TEST(WholeAndFractionPart, CutTowardZero)
{
    // Cutting toward zero gives -2 where a floor would give -3, and the fraction keeps the sign of
    // the value, about -0.7. Whole part plus fraction thus gives the value back.
    const double minusTwoPointSeven = -2.7;
    EXPECT_EQ(pricing::wholePart(minusTwoPointSeven), -2);
    const Extended fraction = pricing::fractionPart(minusTwoPointSeven);
    EXPECT_LT(fraction, 0);
    EXPECT_EQ(fraction, static_cast<Extended>(minusTwoPointSeven) + 2);  // exact
    EXPECT_EQ(pricing::wholePart(2.75L), 2);
    EXPECT_EQ(pricing::fractionPart(2.75L), 0.75L);
    EXPECT_THROW(pricing::fractionPart(kInfinity), pricing::InvalidOperation);
}

struct IntegerCase {
    Extended value;
    std::int64_t truncated;
    std::int64_t rounded;
};

TEST(TruncAndRound, ConvertToInt64)
{
    // Rounding sends ties to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 2.5000001 is past
    // the tie and gives 3. The last two rows are the ends of int64, which must convert without
    // being taken for overflow.
    const std::array<IntegerCase, 8> cases = {{
        {-2.7, -2, -3},
        {2.5L, 2, 2},
        {3.5L, 3, 4},
        {-2.5L, -2, -2},
        {2.5000001L, 2, 3},
        {0.49999999999999999999L, 0, 0},
        {-9223372036854775808.0L, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min()},
        {9223372036854775807.0L, std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(pricing::truncToInt64(c.value), c.truncated) << static_cast<double>(c.value);
        EXPECT_EQ(pricing::roundToInt64(c.value), c.rounded) << static_cast<double>(c.value);
    }
}

TEST(TruncAndRound, OutOfRangeIsAnInvalidOperation)
{
    // The first two values miss the int64 range by exactly one. Both are representable in extended
    // precision, so a range check done in double could not tell them from the valid ends.
    const std::array<Extended, 5> outside = {9223372036854775808.0L, -9223372036854775809.0L, 1e19L,
                                             kInfinity, std::numeric_limits<Extended>::quiet_NaN()};
    for (const Extended value : outside) {
        EXPECT_THROW(pricing::truncToInt64(value), pricing::InvalidOperation);
        EXPECT_THROW(pricing::roundToInt64(value), pricing::InvalidOperation);
    }
}

struct PowerCase {
    Extended base;
    Extended exponent;
    Extended expected;
};

TEST(Power, TakesTheFirstCaseThatApplies)
{
    // The order of the cases matters: a zero exponent gives 1 even for base 0 or infinity, and
    // only then does a zero base give 0. A negative base is fine with a whole exponent: (-0.5)^-3
    // is 1 / -0.125 = -8.
    const std::array<PowerCase, 10> cases = {{
        {10, 2, 100},
        {10, 27, 1e27L},  // exact: every step is
        {10, 0, 1},
        {0, 0, 1},
        {kInfinity, 0, 1},
        {0, 3, 0},
        {0, 0.5L, 0},
        {2, -2, 0.25L},
        {-2, 3, -8},
        {-0.5L, -3, -8},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::power(c.base, c.exponent), c.expected)
            << static_cast<double>(c.base) << "^" << static_cast<double>(c.exponent);
    // The difference is formed in extended precision before it is narrowed. Neighbouring values
    // near 1.41 lie about 1.1e-19 apart, so the tolerance allows some nine steps, yet a result
    // rounded to double would generally miss it.
    EXPECT_NEAR(static_cast<double>(pricing::power(2, 0.5L) - std::sqrt(2.0L)), 0.0, 1e-18);
}

TEST(IntPower, IsExactForPowersOfTenUpTo27)
{
    // 10^27 is 5^27 times a power of two, and 5^27 still fits in 64 bits while 5^28 does not. Up
    // to 27 the running product is therefore exact and can serve as the reference.
    Extended expected = 1;
    for (int n = 0; n <= 27; ++n) {
        EXPECT_EQ(pricing::intPower(10, n), expected) << n;
        expected *= 10;
    }
    // The smallest exponent has a magnitude beyond 32-bit signed.
    EXPECT_EQ(pricing::intPower(-1, std::numeric_limits<std::int32_t>::min()), 1);
    // 10^4932 lies just below the largest extended value, about 1.19e4932. One power more is an
    // overflow, which the failure table below expects.
    EXPECT_GT(pricing::intPower(10, 4932), 1e4931L);
}

// The call is wrapped so that it runs inside the try block of the loop, not while the table is
// built.
struct FailureCase {
    std::function<void()> operation;
    std::string message;
};

TEST(Power, FailsLikeTheFloatingPointUnit)
{
    // Negative exponents fail on the positive power, formed before the reciprocal: 2^(2^31)
    // overflows although the true result is near zero, and the square of 1e-3000 underflows to
    // zero, so the reciprocal divides by zero.
    const std::array<FailureCase, 8> cases = {{
        {[] { pricing::power(-8, 1.0L / 3); }, "Invalid floating point operation"},
        {[] { pricing::power(0, -1); }, "Floating point division by zero"},
        {[] { pricing::power(0, -0.5L); }, "Floating point division by zero"},
        {[] { pricing::power(10, 5000); }, "Floating point overflow"},
        {[] { pricing::power(10, 100000.5L); }, "Floating point overflow"},
        {[] { pricing::intPower(10, 4933); }, "Floating point overflow"},
        {[] { pricing::intPower(2, std::numeric_limits<std::int32_t>::min()); }, "Floating point overflow"},
        {[] { pricing::intPower(1e-3000L, -2); }, "Floating point division by zero"},
    }};
    for (const auto& c : cases) {
        // A plain try block lets the message be compared as well as the type. A call that returns
        // normally reaches ADD_FAILURE and is reported.
        try {
            c.operation();
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const pricing::PricingError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
