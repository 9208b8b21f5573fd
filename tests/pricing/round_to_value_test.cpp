/*
 * Checks pricing::RoundToValue in two ways: against tables of hand-picked amounts, and against
 * expectedOutcome, which works out the same rules in integers. Amounts and steps are counts of
 * ten-thousandths, so 123700 is 12.37 and a step of 500 is 0.05. An amount is first rounded to
 * whole cents, and the step and mode then act on the digits of those cents. The sweep tests go
 * through expectMatchesSummary, which wants either the expected amount or an InvalidOperation when
 * expectedOutcome returns nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "pricing/Currency.h"
#include "pricing/Errors.h"
#include "pricing/RoundToValue.h"

namespace {

using pricing::Currency;
using pricing::Extended;

struct RoundCase {
    const char* mode;
    std::int64_t step;   // count of ten-thousandths
    std::int64_t value;  // count of ten-thousandths
    Extended result;
};

void expectRounds(const RoundCase& c)
{
    EXPECT_EQ(pricing::RoundToValue(c.mode, Currency::fromCount(c.value), Currency::fromCount(c.step)),
              c.result)
        << '"' << c.mode << "\" step " << c.step << " value " << c.value;
}

TEST(RoundToValue, NearestFiveCentsForEveryFinalDigit)
{
    // Rounding to cents first decides the halfway amounts: 12.325 becomes 12.32 and then 12.30,
    // while 12.375 becomes 12.38 and then 12.40. Negative amounts mirror the positive ones.
    const std::array<RoundCase, 24> cases = {{
        {"N", 500, 123000, 12.30L},  {"N", 500, 123100, 12.30L},  {"N", 500, 123200, 12.30L},
        {"N", 500, 123300, 12.35L},  {"N", 500, 123400, 12.35L},  {"N", 500, 123500, 12.35L},
        {"N", 500, 123600, 12.35L},  {"N", 500, 123700, 12.35L},  {"N", 500, 123800, 12.40L},
        {"N", 500, 123900, 12.40L},  {"N", 500, 129800, 13.00L},  {"N", 500, 200, 0},
        {"N", 500, 300, 0.05L},      {"N", 500, -123100, -12.30L}, {"N", 500, -123300, -12.35L},
        {"N", 500, -123800, -12.40L},
        // Whole cents first, exact ties to the even cent.
        {"N", 500, 123249, 12.30L},  {"N", 500, 123250, 12.30L},  {"N", 500, 123350, 12.35L},
        {"N", 500, 123650, 12.35L},  {"N", 500, 123750, 12.40L},  {"N", 500, -123750, -12.40L},
        {"N", 500, 9990, 1.00L},     {"N", 500, 47170, 4.70L},
    }};
    for (const auto& c : cases)
        expectRounds(c);
}

TEST(RoundToValue, OtherModesAndSteps)
{
    // U moves away from zero and D towards it, so -12.31 at step 500 gives -12.35 under U, and
    // -12.39 gives -12.35 under D. Steps 100, 0 and 2500 leave the whole cents alone. Step 20000
    // acts only when the tenths digit is 0 and the hundredths digit is not: 12.07 becomes 12.00
    // under N and 14.00 under U, but 12.17 stays.
    const std::array<RoundCase, 46> cases = {{
        {"U", 500, 123100, 12.35L},   {"U", 500, 123500, 12.35L},   {"U", 500, 123600, 12.40L},
        {"U", 500, -123100, -12.35L}, {"D", 500, 123400, 12.30L},   {"D", 500, 123900, 12.35L},
        {"D", 500, -123900, -12.35L}, {"N", 1000, 123400, 12.30L},  {"N", 1000, 123500, 12.40L},
        {"N", 1000, -123500, -12.40L}, {"U", 1000, 123100, 12.40L}, {"U", 1000, 123000, 12.30L},
        {"D", 1000, 123900, 12.30L},  {"N", 5000, 120700, 12.00L},  {"N", 5000, 122900, 12.00L},
        {"N", 5000, 123000, 12.50L},  {"N", 5000, 127400, 12.50L},  {"N", 5000, 127500, 13.00L},
        {"N", 5000, -128000, -13.00L}, {"U", 5000, 120700, 12.50L}, {"U", 5000, 124100, 12.50L},
        {"U", 5000, 125000, 12.50L},  {"U", 5000, 125700, 13.00L},  {"U", 5000, -120700, -12.50L},
        {"U", 5000, -500, -0.50L},    {"D", 5000, 120700, 12.00L},  {"D", 5000, 125700, 12.50L},
        {"D", 5000, 129900, 12.50L},  {"N", 10000, 120700, 12.00L}, {"N", 10000, 124900, 12.00L},
        {"N", 10000, 125000, 13.00L}, {"U", 10000, 120100, 13.00L}, {"U", 10000, 120000, 12.00L},
        {"U", 10000, -120100, -13.00L}, {"D", 10000, 129900, 12.00L}, {"N", 100, 123456, 12.35L},
        {"N", 2500, 123700, 12.37L},  {"N", 0, 123700, 12.37L},     {"N", 20000, 120700, 12.00L},
        {"N", 20000, 121700, 12.17L}, {"U", 20000, 120700, 14.00L}, {"U", 20000, 125700, 12.57L},
        {"n", 500, 123700, 12.35L},   {"u", 5000, 125700, 13.00L},  {"X", 500, 123700, 12.37L},
        {"", 1000, 123800, 12.38L},
    }};
    for (const auto& c : cases)
        expectRounds(c);
}

TEST(RoundToValue, ZeroAndGridValuesStayInEveryMode)
{
    const std::array<const char*, 3> modes = {"N", "U", "D"};
    const std::array<std::int64_t, 6> steps = {500, 1000, 5000, 10000, 2500, 20000};
    for (const char* mode : modes) {
        for (const std::int64_t step : steps)
            expectRounds({mode, step, 0, 0});
        // These amounts already lie on the grid of their step, so U must not push them one step
        // further.
        expectRounds({mode, 500, 123500, 12.35L});
        expectRounds({mode, 5000, 125000, 12.5L});
        expectRounds({mode, 10000, 120000, 12});
    }
}

TEST(RoundToValue, IgnoresTheDecimalSeparatorOfItsTextStep)
{
    EXPECT_EQ(pricing::RoundToValue("N", Currency::fromCount(123350), Currency::fromCount(500), ','),
              12.35L);
}

TEST(RoundToValue, SmallStepsFailWhenTenTimesTheCentsLeaveTheMoneyRange)
{
    // The first two are one cent too far: 9223372036854776 cents times 1000 is just above the
    // int64 maximum of 9223372036854775807.
    const std::array<std::int64_t, 4> outside = {922337203685477600, -922337203685477600,
                                                 std::numeric_limits<std::int64_t>::max(),
                                                 std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t value : outside)
        EXPECT_THROW(pricing::RoundToValue("N", Currency::fromCount(value), Currency::fromCount(500)),
                     pricing::InvalidOperation)
            << value;
    // One cent less still fits, and its last digit 5 is already on the grid.
    EXPECT_EQ(pricing::RoundToValue("N", Currency::fromCount(922337203685477500),
                                    Currency::fromCount(500)),
              92233720368547.75L);
}

// What each step and mode does to the digits of the cents, written from the
// per-step summary rather than the digit tables; unknown modes keep the cents.
// Returns the count of the outcome, or nothing when it leaves the money range.
std::optional<std::int64_t> expectedOutcome(const std::string& mode, std::int64_t step, std::int64_t value)
{
    // Widen before negating, since the int64 minimum has no positive counterpart in 64 bits.
    const __int128 magnitude = value < 0 ? -static_cast<__int128>(value) : value;
    __int128 cents = magnitude / 100;
    const __int128 rest = magnitude % 100;
    // Exactly half a cent goes up only from an odd cent: 123350 becomes 1234 cents, while 123250
    // stays at 1232.
    if (rest > 50 || (rest == 50 && cents % 2 == 1))
        ++cents;
    const __int128 sign = value < 0 && cents != 0 ? -1 : 1;
    // For 12.37, cents is 1237, h is 7, t is 3, tenth is 1230 and whole is 1200.
    const int h = static_cast<int>(cents % 10);
    const int t = static_cast<int>(cents / 10 % 10);
    const __int128 tenth = cents / 10 * 10;
    const __int128 whole = cents / 100 * 100;
    // A mode of several letters, such as NU, becomes 0 and counts as unknown. The cast to unsigned
    // char is needed because toupper is undefined for negative values other than EOF.
    const char m = mode.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0]))) : 0;
    const bool known = m == 'N' || m == 'U' || m == 'D';

    // The mode is not looked at yet, so an unknown mode fails here too. Steps of 5000 and above
    // can only fail at the final range check.
    if (step < 5000 && cents * 1000 > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;  // ten times the cents value has no count
    // The branches work on the magnitude and the sign returns at the end, which is why U moves
    // negative amounts away from zero.
    __int128 outcome = cents * 100;  // counts, magnitude
    if (!known) {
    } else if (step == 500 && h != 0) {
        // Last digits 1 and 2 go down, 3 to 7 go to five and 8 and 9 go up: 1238 gives 1230 + 10 =
        // 1240.
        if (m == 'N')
            outcome = (h <= 2 ? tenth : h <= 7 ? tenth + 5 : tenth + 10) * 100;
        else if (m == 'U')
            outcome = (h <= 5 ? tenth + 5 : tenth + 10) * 100;
        else
            outcome = (h <= 4 ? tenth : tenth + 5) * 100;
    } else if (step == 1000 && h != 0) {
        const bool up = m == 'U' || (m == 'N' && h >= 5);
        outcome = (up ? tenth + 10 : tenth) * 100;
    } else if (step == 5000 && cents != whole) {
        if (m == 'N') {
            // N changes over at .30 and .75: 12.29 gives 12.00, 12.30 to 12.74 give 12.50, and
            // 12.75 gives 13.00.
            const bool down = (t == 0) || t == 1 || t == 2;
            const bool half = (t >= 3 && t <= 6) || (t == 7 && h < 5);
            outcome = (down ? whole : half ? whole + 50 : whole + 100) * 100;
        } else if (m == 'U') {
            // Exactly .50 stays, while 12.51 goes on to 13.00.
            const bool half = t <= 4 || (t == 5 && h == 0);
            outcome = (half ? whole + 50 : whole + 100) * 100;
        } else {
            outcome = (t <= 4 ? whole : whole + 50) * 100;
        }
    } else if (step == 10000 && cents != whole) {
        const bool up = m == 'U' || (m == 'N' && t >= 5);
        outcome = (up ? whole + 100 : whole) * 100;
    } else if (step >= 5000 && step != 5000 && step != 10000 && t == 0 && h != 0) {
        // With other steps above 5000, U adds the whole step to the whole units: 12.07 at step
        // 123456 gives 120000 + 123456 = 243456. N and D stop at 12.00.
        outcome = whole * 100 + (m == 'U' ? step : 0);
    }
    const __int128 signedOutcome = sign * outcome;
    // Rounding up can still pass the limit at large steps: the int64 maximum under U at step 10000
    // would become 9223372036854780000.
    if (signedOutcome > std::numeric_limits<std::int64_t>::max() ||
        signedOutcome < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return static_cast<std::int64_t>(signedOutcome);
}

void expectMatchesSummary(const std::string& mode, std::int64_t step, std::int64_t value)
{
    const auto outcome = expectedOutcome(mode, step, value);
    const Currency money = Currency::fromCount(value);
    const Currency stepMoney = Currency::fromCount(step);
    if (!outcome) {
        EXPECT_THROW(pricing::RoundToValue(mode, money, stepMoney), pricing::InvalidOperation)
            << '"' << mode << "\" step " << step << " value " << value;
        return;
    }
    EXPECT_EQ(pricing::RoundToValue(mode, money, stepMoney),
              pricing::fromCurrency(Currency::fromCount(*outcome)))
        << '"' << mode << "\" step " << step << " value " << value;
}

const std::array<const char*, 7> kSweepModes = {"N", "U", "D", "n", "d", "X", "NU"};
// 100, 0 and -500 leave the cents as they are but, being below 5000, still bring in the range
// check on ten times the cents.
const std::array<std::int64_t, 9> kSweepSteps = {500, 1000, 5000, 10000, 100, 0, -500, 20000, 123456};

TEST(RoundToValue, MatchesThePerStepSummaryForEveryCentUpTo100)
{
    for (const char* mode : kSweepModes)
        for (const std::int64_t step : kSweepSteps)
            for (std::int64_t value = -1000000; value <= 1000000; value += 100) {
                expectMatchesSummary(mode, step, value);
                // Stop at the first mismatch, as one wrong rule could otherwise report thousands
                // of amounts.
                if (testing::Test::HasFailure())
                    return;
            }
}

TEST(RoundToValue, MatchesThePerStepSummaryForRandomValuesOfAnySize)
{
    // The fixed seed repeats the engine's numbers in each run, but the standard leaves the method
    // of the distributions open, so another library may pick other cases.
    std::mt19937_64 random(7031);
    std::uniform_int_distribution<int> shift(0, 63);
    std::uniform_int_distribution<std::size_t> pickMode(0, kSweepModes.size() - 1);
    std::uniform_int_distribution<std::size_t> pickStep(0, kSweepSteps.size() - 1);
    for (int i = 0; i < 300000; ++i) {
        // The shift spreads the amounts over all sizes, down to 0 or -1 at 63 bits. Without it
        // about nine in ten would only test the throw at small steps.
        const std::int64_t value = static_cast<std::int64_t>(random()) >> shift(random);
        expectMatchesSummary(kSweepModes[pickMode(random)], kSweepSteps[pickStep(random)], value);
        if (testing::Test::HasFailure())
            return;
    }
}

}  // namespace
