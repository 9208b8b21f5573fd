// The change as one value: the one conversion of the typed rates (with the
// messages the window and the command line show), its texts, and equality.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "pricing/Errors.h"
#include "pricing/RateChange.h"

namespace {

using pricing::RateChange;

// A row either yields a number or throws; the thrown text is compared whole, because the operator
// sees it word for word.
TEST(RateChangeTest, RatesAreTrimmedThenConvertedTo32BitIntegers)
{
    struct Case {
        const char* typed;
        std::int32_t rate;
        const char* message;  // nullptr: converts
    };
    // Blanks, tabs and line ends are cut from both ends first, so "\r\n07 " becomes "07" and reads
    // as decimal 7. Blanks inside stay, which is why "7 %" fails and is quoted in full. 2147483647
    // is the largest 32-bit value; one more must fail rather than wrap.
    const Case cases[] = {
        {"6", 6, nullptr},
        {" 6\t", 6, nullptr},
        {"\r\n07 ", 7, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"2147483648", 0, "'2147483648' is not a valid integer value"},
        {" 99999999999 ", 0, "'99999999999' is not a valid integer value"},  // named trimmed
        {"7.5", 0, "'7.5' is not a valid integer value"},
        {"   ", 0, "'' is not a valid integer value"},
        {"7 %", 0, "'7 %' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // In failing rows the rate of 0 is a filler that is not compared.
        if (!c.message) {
            EXPECT_EQ(RateChange::rateOf(c.typed), c.rate);
            continue;
        }
        try {
            RateChange::rateOf(c.typed);
            // Without this line a bad text that converted would pass unnoticed. It is non-fatal,
            // so the remaining rows still run.
            ADD_FAILURE() << "converted";
        } catch (const pricing::ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(RateChangeTest, ParseTakesBothRatesTheOldOneFirst)
{
    // The parentheses around the braced value keep the preprocessor from splitting it at its
    // commas into further macro arguments.
    EXPECT_EQ(RateChange::parse(" 6", "7 ", "1", true), (RateChange{6, 7, "1", true}));
    try {
        // Both rates are bad here; the message naming 6.5 shows that the old one is converted
        // first.
        RateChange::parse("6.5", "x", "1", false);
        ADD_FAILURE() << "parsed";
    } catch (const pricing::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'6.5' is not a valid integer value");
    }
    // With a valid old rate, the failure can come from the new one alone.
    EXPECT_THROW(RateChange::parse("6", "2147483648", "1", false), pricing::ConversionError);
}

TEST(RateChangeTest, TextsOfTheChange)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    struct Case {
        RateChange change;
        RateChange::Fields fields;
        const char* described;
    };
    // An empty tax code stays empty in the fields but reads "none" in the description. The series
    // flag is "1" or "0" as a field, and adds its suffix to the description when true.
    const Case cases[] = {
        {{6, 7, "1", false}, {"1", "0", "6", "7"}, "6% -> 7%, tax code 1"},
        {{19, 6, "9", true}, {"9", "1", "19", "6"}, "19% -> 6%, tax code 9, XJ series"},
        {{0, 0, "", false}, {"", "0", "0", "0"}, "0% -> 0%, tax code none"},
        {{lowest, 2147483647, "2", true},
         {"2", "1", "-2147483648", "2147483647"},
         "-2147483648% -> 2147483647%, tax code 2, XJ series"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.described);
        const RateChange::Fields fields = c.change.fields();
        EXPECT_EQ(fields.taxCode, c.fields.taxCode);
        EXPECT_EQ(fields.xjSeries, c.fields.xjSeries);
        EXPECT_EQ(fields.oldRate, c.fields.oldRate);
        EXPECT_EQ(fields.newRate, c.fields.newRate);
        EXPECT_EQ(c.change.describe(), c.described);
    }
    EXPECT_EQ(pricing::percentText(-5), "-5%");
}

TEST(RateChangeTest, TheSameChangeIsEveryFieldTheSame)
{
    const RateChange change{6, 7, "1", false};
    EXPECT_EQ(change, (RateChange{6, 7, "1", false}));
    // The first five differ from the change in a single field. The last swaps the two rates, which
    // a comparison blind to their order would miss.
    for (const RateChange& other : {RateChange{5, 7, "1", false}, RateChange{6, 8, "1", false},
                                    RateChange{6, 7, "2", false}, RateChange{6, 7, "", false},
                                    RateChange{6, 7, "1", true}, RateChange{7, 6, "1", false}}) {
        SCOPED_TRACE(other.describe());
        EXPECT_NE(change, other);
    }
}

}  // namespace
