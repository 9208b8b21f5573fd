/*
 * Pins how amounts and numbers are written as text and how text is read back. Writing has three
 * layouts with different rounding: money to cents with ties to even, extended values to two
 * decimals with halves away from zero, and the general layout with fifteen significant digits.
 * Reading is strict: leading blanks are accepted, but a text that is not consumed in full is
 * rejected with a message quoting it whole. The separator is passed in by the caller, and a text
 * using the other one is rejected.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "pricing/Errors.h"
#include "pricing/NumberText.h"

namespace {

using pricing::Currency;
using pricing::Extended;

constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

struct CurrencyTextCase {
    std::int64_t count;
    char separator;
    const char* text;
};

TEST(CurrencyToTwoDecimalText, RoundsCentsHalfToEven)
{
    // The count has four decimals, so the last two decide the rounding: 150 is 1 cent and a half
    // and goes up to 2, while 250 is 2 cents and a half and stays at 2. Both ends of the int64
    // range must print without overflow.
    const std::array<CurrencyTextCase, 15> cases = {{
        {23450, '.', "2.34"},
        {23550, '.', "2.36"},
        {23451, '.', "2.35"},
        {50, '.', "0.00"},
        {150, '.', "0.02"},
        {250, '.', "0.02"},
        {-23450, '.', "-2.34"},
        {-40, '.', "0.00"},  // no sign without a nonzero digit
        {-60, '.', "-0.01"},
        {0, '.', "0.00"},
        {9950, '.', "1.00"},  // carry into the units
        {1234567890000, '.', "123456789.00"},
        {std::numeric_limits<std::int64_t>::max(), '.', "922337203685477.58"},
        {std::numeric_limits<std::int64_t>::min(), '.', "-922337203685477.58"},
        {23450, ',', "2,34"},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::currencyToTwoDecimalText(Currency::fromCount(c.count), c.separator), c.text)
            << c.count;
}

struct ExtendedTextCase {
    Extended value;
    char separator;
    const char* text;
};

TEST(ExtendedToTwoDecimalText, RoundsTheDecimalDigitsHalfAwayFromZero)
{
    // A half goes away from zero here, so 0.125 gives 0.13 where the money layout gives 0.12. The
    // suffix of a literal matters: 2.675 is the double and gives 2.67, 2.675L is the nearest
    // extended value and gives 2.68. From 1e18 on the exponent layout takes over and the two
    // decimals are dropped.
    const std::array<ExtendedTextCase, 20> cases = {{
        {0.125L, '.', "0.13"},
        {-0.125L, '.', "-0.13"},
        {2.675, '.', "2.67"},   // the double lies just below the half
        {1.005, '.', "1.00"},   // likewise
        {2.345, '.', "2.35"},   // the double lies above
        {-0.004L, '.', "0.00"},
        {0.0049L, '.', "0.00"},
        {0.005L, '.', "0.01"},  // no digit kept, rounded up to one
        {0.0951L, '.', "0.10"},
        {0.05L, '.', "0.05"},
        {1.5e-5L, '.', "0.00"},
        {99.999L, '.', "100.00"},
        {-1.5L, '.', "-1.50"},
        {0, '.', "0.00"},
        {-0.0L, '.', "0.00"},
        {123456789012345678.0L, '.', "123456789012345678.00"},
        {1e18L, '.', "1E18"},
        {1e20L, '.', "1E20"},
        {-1.5e20L, '.', "-1.5E20"},
        {2.675L, ',', "2,68"},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::extendedToTwoDecimalText(c.value, c.separator), c.text)
            << static_cast<double>(c.value);
}

TEST(FloatToGeneralText, FifteenSignificantDigitsInPlainOrExponentLayout)
{
    // Rounding comes before the choice of layout: 999999999999999.5 rounds up to sixteen digits
    // and so turns into 1E15. Halves go away from zero, as 100000000000000.5 shows by ending in 1.
    // Small values stay plain down to 0.0001 and switch to an exponent at 0.00001. The separator
    // appears only if there are decimals.
    const std::array<ExtendedTextCase, 28> cases = {{
        {1e15L, '.', "1E15"},
        {999999999999999.0L, '.', "999999999999999"},
        {999999999999999.5L, '.', "1E15"},  // carry raises the exponent
        {100000000000000.5L, '.', "100000000000001"},
        {0.0001L, '.', "0.0001"},
        {0.00012345L, '.', "0.00012345"},
        {0.00001L, '.', "1E-5"},
        {0.1, '.', "0.1"},
        {1.0 / 3, '.', "0.333333333333333"},
        {2.0 / 3, '.', "0.666666666666667"},
        {123456789012345678.0L, '.', "1.23456789012346E17"},
        {-12.5L, '.', "-12.5"},
        {1200, '.', "1200"},
        {0, '.', "0"},
        {-0.0L, '.', "0"},
        {10.5 * 1.07, '.', "11.235"},  // 11.2350000000000012...
        {4.7 * 1.07, '.', "5.029"},
        {10.7, '.', "10.7"},
        {1e100L, '.', "1E100"},
        {-1.5e-10L, '.', "-1.5E-10"},
        {1e-20, '.', "1E-20"},       // scaled beyond the exact powers
        {std::numeric_limits<Extended>::denorm_min(), '.', "3.64519953188247E-4951"},
        {std::numeric_limits<Extended>::max(), '.', "1.18973149535723E4932"},
        {kInfinity, '.', "INF"},
        {-kInfinity, '.', "-INF"},
        {std::numeric_limits<Extended>::quiet_NaN(), '.', "NAN"},
        {-12.5L, ',', "-12,5"},
        {0.00001L, ',', "1E-5"},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::floatToGeneralText(c.value, c.separator), c.text)
            << static_cast<double>(c.value);
}

struct TextToExtendedCase {
    const char* text;
    char separator;
    Extended value;
};

TEST(TextToExtended, BuildsTheDigitsThenScalesOnce)
{
    // Expected values are written as quotients because the parser gathers all digits as one whole
    // number and scales it once: 2.34 is 234 / 100, rounded a single time. An exponent mark
    // without digits counts as exponent 0, and a lone separator reads as 0.
    const std::array<TextToExtendedCase, 16> cases = {{
        {"2.34", '.', 234.0L / 100},
        {"123.456", '.', 123456.0L / 1000},
        {" -1.5e2 ", '.', -150},
        {"+7", '.', 7},
        {".", '.', 0},
        {"5.", '.', 5},
        {".25", '.', 0.25L},
        {"1E", '.', 1},
        {"1e+", '.', 1},
        {"25E-1", '.', 2.5L},
        {"0.5E1", '.', 5},
        {"1E00000000000000000002", '.', 100},  // leading zeros keep reading
        {"1,5", ',', 1.5L},
        {"922337203685477.58", '.', 92233720368547758.0L / 100},
        {"0E4999", '.', 0},
        {"1E-4999", '.', 0},  // below the smallest subnormal
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::textToExtended(c.text, c.separator), c.value) << c.text;
    // Needs its own check, as -0 and 0 compare equal and a table row would not notice a lost sign.
    EXPECT_TRUE(std::signbit(pricing::textToExtended("-0")));
}

TEST(TextToExtended, ReadsHugeExponentsApproximately)
{
    // 10^500 has no exact extended form, so the value is compared by ratio. The division must come
    // before the narrowing, because 1e500 is beyond the range of double. Fifteen digits are few
    // enough to hide the remaining error when it is written again.
    const Extended value = pricing::textToExtended("1E500");
    EXPECT_NEAR(static_cast<double>(value / 1e500L), 1.0, 1e-15);
    EXPECT_EQ(pricing::floatToGeneralText(value), "1E500");
}

struct RejectedText {
    const char* text;
    char separator;
};

TEST(TextToExtended, RejectsOtherFormsWithTheWholeText)
{
    // Blanks may surround a number but not split it, and a tab is not a blank. A number too large
    // for the type is reported as invalid text like the rest, not as a floating point overflow.
    const std::array<RejectedText, 13> cases = {{
        {"", '.'},
        {"   ", '.'},
        {"-", '.'},
        {"12abc", '.'},
        {"1E5000", '.'},  // the fourth exponent digit stays unread
        {"1,5", '.'},
        {"1.5", ','},
        {"- 1", '.'},
        {"1 E5", '.'},
        {"E5", '.'},
        {"1\t", '.'},
        {"1E4933", '.'},  // beyond the extended range
        {"++1", '.'},
    }};
    for (const auto& c : cases) {
        try {
            pricing::textToExtended(c.text, c.separator);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const pricing::ConversionError& e) {
            // The text is quoted exactly as passed in, including its blanks.
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(c.text) + "' is not a valid floating point value");
        }
    }
}

// Used in both directions: textToInt reads text and must give value, intToText writes value and
// must give text.
struct IntCase {
    const char* text;
    std::int32_t value;
};

TEST(TextToInt, ReadsDecimalAndHexadecimal)
{
    // Hexadecimal digits fill a 32-bit pattern that is then read as signed, so $FFFFFFFF is -1
    // although the decimal 4294967295 would be out of range. A minus sign negates that pattern,
    // and $80000000 negated is itself again. Leading zeros do not count toward the length.
    const std::array<IntCase, 18> cases = {{
        {"007", 7},
        {"  42", 42},
        {"+5", 5},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"00000000001", 1},
        {"$1F", 31},
        {"$1f", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"x10", 16},
        {"X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", std::numeric_limits<std::int32_t>::min()},
        {"$000000000001", 1},
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(pricing::textToInt(c.text), c.value) << c.text;
        // 99 is not the value of any row, so a text wrongly taken for invalid would show.
        EXPECT_EQ(pricing::textToIntDefault(c.text, 99), c.value) << c.text;
    }
}

TEST(TextToInt, RejectsOtherFormsWithTheWholeText)
{
    // The decimal limits are missed by one on either side, and $100000000 needs a 33rd bit. Blanks
    // are accepted in front but not behind, and a sign must come before the hexadecimal prefix.
    const std::array<const char*, 17> cases = {
        "", " ", "+", "-", "5 ", "- 5", "2147483648", "-2147483649", "99999999999",
        "$100000000", "$", "0x", "$G", "1.0", "12a", "\t5", "0x-1",
    };
    for (const char* text : cases) {
        try {
            pricing::textToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const pricing::ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
        // The same texts must give the default instead of an exception, so both functions agree on
        // what is valid.
        EXPECT_EQ(pricing::textToIntDefault(text, -7), -7) << text;
    }
}

TEST(IntToText, WritesPlainDecimalDigits)
{
    // The lowest value has no positive counterpart in 32 bits, so code that negates it before
    // taking digits would overflow.
    const std::array<IntCase, 4> cases = {{
        {"0", 0},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", 2147483647},
        {"-5", -5},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::intToText(c.value), c.text);
}

}  // namespace
