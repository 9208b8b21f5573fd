#pragma once
// A rate change that is probably not the one meant, said in plain words
// before it is made: the window's confirmation and the command line's
// preview and apply give the same lines.
//   6 -> 6   "The old and the new rate are both 6%: the prices are still recomputed, and every price
//             that is not on the 0.05 step will change."
//   6 -> 70  "The new rate differs from the old one by 64 points (6% -> 70%): check that it is the
//             rate meant."
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace settings {

// A change of more points than this between the old and the new rate is warned of.
inline constexpr std::int64_t kLargestUsualRateStep = 5;

// The warnings for this change, one line each; none for a usual change.
std::vector<std::string> changeWarnings(std::int32_t oldRate, std::int32_t newRate);

// A rate entry as validation and then pricing::RateChange::rateOf take it
// (trimmed, digits only, fits 32 bits); nullopt for one either refuses.
std::optional<std::int32_t> rateOf(const std::string& entry);

} // namespace settings
