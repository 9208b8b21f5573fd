/*
 * Judges the folder and the two rates after trimming blanks, handing the message of each failed
 * check to the caller's report. Each part keeps its own tally, which starts as passed, and
 * validateEntries joins the two results. The trimmed copies stay here, so callers still hold the
 * text as typed.
 */
#include "settings/Validation.h"

#include "platform/FileStatus.h"
#include "pricing/TextOps.h"
#include "settings/DatabaseLocation.h"

namespace settings {

bool IsStrANumber(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace {

// Reports a failed check and remembers that one failed.
class Checks {
public:
    explicit Checks(const Report& report) : report_(report) {}
    void operator()(bool failed, const char* message)
    {
        if (!failed) return;
        ok_ = false;
        report_(message);
    }
    bool ok() const { return ok_; }

private:
    // Held by reference, so the report must outlive this object.
    const Report& report_;
    bool ok_ = true;
};

} // namespace

bool validateFolder(const std::string& dbPath, const Report& report)
{
    Checks check(report);
    const std::string folder = pricing::trim(dbPath);
    check(folder.empty(), "Please select Back Office DB path");
    check(!platform::isRegularFile(databaseFileIn(folder)), "VURADEZ.GDB not found in mention path");
    return check.ok();
}

bool validateRates(const std::string& oldRateText, const std::string& newRateText, const Report& report)
{
    Checks check(report);
    const std::string oldRate = pricing::trim(oldRateText);
    const std::string newRate = pricing::trim(newRateText);
    check(oldRate.empty(), "Please input old rate");
    check(!IsStrANumber(oldRate), "Old rate must be in number");
    check(newRate.empty(), "Please input new rate");
    check(!IsStrANumber(newRate), "New rate must be in number");
    return check.ok();
}

bool validateEntries(const RateEntries& e, const Report& report)
{
    // Both parts run before the results are joined; && on the calls themselves would skip the rate
    // messages after a bad folder.
    const bool folder = validateFolder(e.dbPath, report);
    const bool rates = validateRates(e.oldRate, e.newRate, report);
    return folder && rates;
}

} // namespace settings
