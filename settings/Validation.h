#pragma once
// The checks "Execute" runs on the operator's entries before anything is saved
// or connected. Every check runs, in a fixed order, and each failing one is
// reported before the next runs, so the operator sees one message per problem.
#include <functional>
#include <string>
#include <string_view>

namespace settings {

// True when every character is a digit 0-9; the empty text passes, so an empty
// rate draws only its "Please input" message.   "06" -> true, "-5" -> false
bool IsStrANumber(std::string_view text);

struct RateEntries {
    std::string dbPath;
    std::string oldRate;
    std::string newRate;
};

using Report = std::function<void(const std::string&)>;

// Runs the six checks; calls report(message) for each one that fails, in order.
// Returns true when all passed.
bool validateEntries(const RateEntries& entries, const Report& report);

// The same checks in two parts, for callers that name the database otherwise:
// the folder (first two checks) and the two rates (the last four).
bool validateFolder(const std::string& dbPath, const Report& report);
bool validateRates(const std::string& oldRate, const std::string& newRate, const Report& report);

} // namespace settings
