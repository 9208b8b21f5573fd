/*
 * Turns typed rates into a RateChange and writes it back as record fields or as one readable line.
 */
#include "pricing/RateChange.h"

#include <utility>

#include "pricing/NumberText.h"
#include "pricing/TextOps.h"

namespace pricing {

std::int32_t RateChange::rateOf(const std::string& typed) { return textToInt(trim(typed)); }

RateChange RateChange::parse(const std::string& oldRateTyped, const std::string& newRateTyped, std::string taxCode,
                             bool xjSeries)
{
    // Read first, so with two bad rates the error names the old one.
    const std::int32_t oldRate = rateOf(oldRateTyped);
    const std::int32_t newRate = rateOf(newRateTyped);
    return {oldRate, newRate, std::move(taxCode), xjSeries};
}

RateChange::Fields RateChange::fields() const
{
    // Positional: the order must match the members of Fields, all strings, so a swap would still
    // compile.
    return {taxCode, xjSeries ? "1" : "0", rateText(oldRate), rateText(newRate)};
}

std::string RateChange::describe() const
{
    // Rates 6 and 7, no code and xjSeries set give "6% -> 7%, tax code none, XJ series".
    return percentText(oldRate) + " -> " + percentText(newRate) + ", tax code " + (taxCode.empty() ? "none" : taxCode) +
           (xjSeries ? ", XJ series" : "");
}

std::string rateText(std::int32_t rate) { return intToText(rate); }

std::string percentText(std::int32_t rate) { return rateText(rate) + "%"; }

}  // namespace pricing
