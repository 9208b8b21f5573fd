/*
 * Trims the path and both rates, then runs all five checks in order, reporting each failure
 * through the callback rather than stopping at the first.
 */
#include "app/Validation.h"

#include "app/DatabaseLocation.h"
#include "pricing/TextOps.h"

#include <filesystem>

namespace app {

// Digits only, so "6.5" and "-6" fail. Empty text passes, so an empty rate gets one message, not
// two.
bool IsStrANumber(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool validateEntries(const RateEntries& e, const std::function<void(const std::string&)>& report)
{
    bool ok = true;
    auto check = [&](bool failed, const char* message) {
        if (failed) {
            ok = false;
            report(message);
        }
    };
    const std::string folder = pricing::trim(e.dbPath);
    const std::string oldRate = pricing::trim(e.oldRate);
    const std::string newRate = pricing::trim(e.newRate);

    check(folder.empty(), "Please select Back Office DB path");
    // With an error code passed in, a failed lookup counts as not found instead of throwing.
    std::error_code ec;
    check(!std::filesystem::is_regular_file(databaseFileIn(folder), ec),
          "VURADEZ.GDB not found in mention path");
    check(oldRate.empty(), "Please input old rate");
    check(!IsStrANumber(oldRate), "Old rate must be in number");
    check(newRate.empty(), "Please input new rate");
    check(!IsStrANumber(newRate), "New rate must be in number");
    return ok;
}

} // namespace app
