/*
 * Runs RoundN and RoundUp over tables of value, digit count and expected result, then checks which
 * exception each gives for input it cannot take. Results are compared exactly, so the suffix of a
 * literal matters: 0.1L is the nearest extended, while 0.1 brings the double's error along. The
 * tables use EXPECT, so one wrong row does not hide those after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "pricing/DecimalRounding.h"
#include "pricing/Errors.h"

namespace {

using pricing::Extended;

// Negative digits round left of the point: with -2, 1250 becomes 1300 and 1249.99 becomes 1200.
struct RoundNCase {
    Extended value;
    std::int32_t digits;
    Extended result;
};

TEST(RoundN, HalvesAwayFromZeroAfterTwoDecimals)
{
    const std::array<RoundNCase, 16> cases = {{
        {2.5L, 0, 3},
        {-2.5L, 0, -3},
        {2.49L, 0, 2},
        {2.4999L, 0, 3},  // two decimals first: 2.50
        {123.456L, 1, 123.5L},
        {-0.05L, 1, -0.1L},
        {0.125L, 2, 0.13L},
        {1.2345L, 3, 1.23L},
        {1.2345L, 12, 1.23L},
        {1250, -2, 1300},
        {1249.99L, -2, 1200},
        {123.456L, -2, 100},
        {-1250, -2, -1300},
        {1, -12, 0},
        {5e11L, -12, 1e12L},
        {2.675, 1, 2.7L},  // the double: 2.67 first
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::RoundN(c.value, c.digits), c.result)
            << static_cast<double>(c.value) << " to " << c.digits;
    // With ',' as third argument the result must be the same as in the table.
    EXPECT_EQ(pricing::RoundN(2.4999L, 0, ','), 3);
}

TEST(RoundN, DigitCountsOutsideTwelveAreARangeFailure)
{
    // The smallest int32 has no positive counterpart, so a range check on the absolute value could
    // miss it.
    const std::array<std::int32_t, 4> outside = {13, -13, std::numeric_limits<std::int32_t>::max(),
                                                 std::numeric_limits<std::int32_t>::min()};
    for (const std::int32_t digits : outside) {
        try {
            pricing::RoundN(1, digits);
            ADD_FAILURE() << digits;
        } catch (const pricing::RangeError& e) {
            EXPECT_STREQ(e.what(), "RoundN: Value must be in -12..12");
        }
    }
    // The two-decimal step runs first, so its failure wins.
    EXPECT_THROW(pricing::RoundN(std::numeric_limits<Extended>::infinity(), 13),
                 pricing::ConversionError);
}

struct RoundUpCase {
    Extended value;
    std::uint16_t digits;
    Extended result;
};

TEST(RoundUp, GoesUpToTheDecimalGridComparingStoredValues)
{
    // With 0 digits the result is the nearest whole number, halves to even: 2.5 gives 2, 3.5 gives
    // 4, 12345.001 gives 12345. With more digits it goes toward plus infinity, so -1.234 to 2
    // digits gives -1.23.
    const std::array<RoundUpCase, 17> cases = {{
        {2.5L, 0, 2},
        {3.5L, 0, 4},
        {-2.5L, 0, -2},
        {1.25L, 2, 1.25L},
        {0.125L, 2, 0.13L},
        {0.125L, 1, 0.2L},
        {7, 2, 7},
        {1.234L, 2, 1.24L},
        {-1.234L, 2, -1.23L},
        {-0.05L, 1, 0},
        {0.1, 2, 0.11L},   // the double lies above one tenth
        {0.1L, 2, 0.1L},   // the nearest extended is taken as on the grid
        {1.2, 1, 1.2L},    // the double lies below 1.2
        {1.2L, 1, 1.3L},   // the nearest extended lies above
        {0.5L, 18, 0.5L},
        {12345.001L, 0, 12345},
        {-7.5L, 3, -7.5L},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::RoundUp(c.value, c.digits), c.result)
            << static_cast<double>(c.value) << " to " << c.digits;
}

TEST(RoundUp, FailsBeyondSixtyFourBitsAndTheExtendedRange)
{
    EXPECT_THROW(pricing::RoundUp(1e19L, 2), pricing::InvalidOperation);
    // Scaled by 10^19 this is 9.9e18, above the signed 64-bit limit of about 9.22e18; 0.5 to 18
    // digits, in the table above, is only 5e17.
    EXPECT_THROW(pricing::RoundUp(0.99L, 19), pricing::InvalidOperation);
    EXPECT_THROW(pricing::RoundUp(1e19L, 0), pricing::InvalidOperation);
    // 10^4933 is already beyond the largest extended, about 1.19e4932, so the scale itself
    // overflows, whatever the value.
    EXPECT_THROW(pricing::RoundUp(1, 4933), pricing::FloatOverflow);
    EXPECT_THROW(pricing::RoundUp(1, 65535), pricing::FloatOverflow);
}

}  // namespace
