// The warnings before a change that is probably not the one meant: equal
// rates, and a step of more than 5 points either way.
#include "settings/ChangeWarning.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Whole text expected for 6 -> 6; the row for 0 -> 0 spells its own out, so a rate fixed in the
// message would show.
const std::string kEqual6 = "The old and the new rate are both 6%: the prices are still recomputed, and every price "
                            "that is not on the 0.05 step will change.";

// The returned list is compared as a whole, so an extra, missing or reworded warning fails; an
// empty list means that the change raises none.
TEST(ChangeWarning, WarnsOfEqualRatesAndOfLargeStepsOnly)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t oldRate, newRate;
        std::vector<std::string> expected;
    };
    // The limit lies between 5 and 6 points: 6 -> 11 is silent, 6 -> 12 warns. The distance is
    // stated without a sign, so 12 -> 6 also says 6 points. For the widest pair, 2147483647 -
    // (-2147483648) = 4294967295, which a signed 32-bit subtraction could not hold.
    const Case cases[] = {
        {6, 7, {}},
        {6, 11, {}},  // 5 points: the largest usual step
        {11, 6, {}},
        {0, 5, {}},
        {6, 6, {kEqual6}},
        {0, 0,
         {"The old and the new rate are both 0%: the prices are still recomputed, and every price that is not on the "
          "0.05 step will change."}},
        {6, 12, {"The new rate differs from the old one by 6 points (6% -> 12%): check that it is the rate meant."}},
        {12, 6, {"The new rate differs from the old one by 6 points (12% -> 6%): check that it is the rate meant."}},
        {6, 70, {"The new rate differs from the old one by 64 points (6% -> 70%): check that it is the rate meant."}},
        // The difference of the widest rates does not overflow.
        {kMin, kMax,
         {"The new rate differs from the old one by 4294967295 points (-2147483648% -> 2147483647%): check that it "
          "is the rate meant."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings::changeWarnings(c.oldRate, c.newRate), c.expected) << c.oldRate << " -> " << c.newRate;
}

// An entry that is no usable rate gives an empty optional here, not an exception.
TEST(ChangeWarning, TakesARateEntryAsThePassWould)
{
    struct Case {
        std::string entry;
        std::optional<std::int32_t> rate;
    };
    // Surrounding blanks and a leading zero are accepted. "-5" is refused although it fits 32
    // bits, and so is "$1F", a form with a prefix that the settings file accepts for TAXCODE.
    const Case cases[] = {
        {"6", 6}, {" 06\t", 6}, {"0", 0}, {"2147483647", 2147483647},
        {"", std::nullopt}, {"  ", std::nullopt}, {"-5", std::nullopt}, {"6.5", std::nullopt},
        {"$1F", std::nullopt}, {"2147483648", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(settings::rateOf(c.entry), c.rate) << "'" << c.entry << "'";
}

}  // namespace
