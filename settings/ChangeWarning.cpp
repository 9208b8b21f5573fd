/*
 * Judges a planned rate change and reads a typed rate. Neither function keeps state:
 * changeWarnings only builds text and stops nothing, and rateOf turns a failed conversion into
 * nullopt.
 */
#include "settings/ChangeWarning.h"

#include "pricing/RateChange.h"
#include "pricing/TextOps.h"
#include "settings/Validation.h"

namespace settings {

std::vector<std::string> changeWarnings(std::int32_t oldRate, std::int32_t newRate)
{
    std::vector<std::string> lines;
    const std::string oldText = pricing::percentText(oldRate);
    const std::string newText = pricing::percentText(newRate);
    if (oldRate == newRate)
        lines.push_back("The old and the new rate are both " + oldText +
                        ": the prices are still recomputed, and every price that is not on the 0.05 step will "
                        "change.");
    // Widened first, as the difference of two 32-bit rates can need 33 bits. 7 -> 1 gives -6, so 6
    // points and a warning; 6 -> 11 is 5 points and gives none.
    const std::int64_t step = std::int64_t(newRate) - std::int64_t(oldRate);
    const std::int64_t points = step < 0 ? -step : step;
    if (points > kLargestUsualRateStep)
        lines.push_back("The new rate differs from the old one by " + std::to_string(points) + " points (" + oldText +
                        " -> " + newText + "): check that it is the rate meant.");
    return lines;
}

std::optional<std::int32_t> rateOf(const std::string& entry)
{
    const std::string trimmed = pricing::trim(entry);
    // The empty text needs its own test because IsStrANumber accepts it.
    if (trimmed.empty() || !IsStrANumber(trimmed)) return std::nullopt;
    try {
        return pricing::RateChange::rateOf(trimmed);
    } catch (const std::exception&) {
        return std::nullopt;  // too large for the pass
    }
}

} // namespace settings
