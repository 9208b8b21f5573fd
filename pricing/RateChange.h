#pragma once
// The change a pass makes: the old and the new tax rate, the tax code whose
// prices it reprices and where that code sits ("XJ series"). Read once where
// it enters (the window's entries, the command line, a journal), then carried
// by value; two changes are the same change when they compare equal.
#include <cstdint>
#include <string>

namespace pricing {

struct RateChange {
    std::int32_t oldRate = 0;
    std::int32_t newRate = 0;
    std::string taxCode;    // "1" to "9"; empty when none was chosen
    bool xjSeries = false;  // the tax code at character 13 of M_PROGRAM instead of 8

    // A rate as typed: blanks around it dropped, then a 32-bit integer, or
    // ConversionError with the integer conversion's message ("'7.5' is not a
    // valid integer value"). The one conversion every entry point uses.
    static std::int32_t rateOf(const std::string& typed);
    // Both rates by rateOf (the old one first), with the tax code and layout.
    static RateChange parse(const std::string& oldRateTyped, const std::string& newRateTyped, std::string taxCode,
                            bool xjSeries);

    // The change as four texts, as a journal's records and the history's
    // columns hold it: tax code, "1"/"0" for the XJ series, old rate, new rate.
    struct Fields {
        std::string taxCode;
        std::string xjSeries;
        std::string oldRate;
        std::string newRate;
    };
    Fields fields() const;

    // "6% -> 7%, tax code 1", with ", XJ series" when set and tax code
    // "none" when none was chosen.
    std::string describe() const;

    bool operator==(const RateChange&) const = default;
};

// A rate as every text writes it: "6".
std::string rateText(std::int32_t rate);
// "6%".
std::string percentText(std::int32_t rate);

}  // namespace pricing
