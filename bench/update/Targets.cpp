/*
 * Sets measurements against limits, reaching each verdict as the row is added, so print and allMet
 * only read it back.
 */
#include "Targets.h"

#include <cstdio>

namespace update_bench {
namespace {

// %g drops trailing zeros: a limit of 2.0 prints as "<= 2", 1.25 as "<= 1.25".
std::string limitText(const char* relation, double limit)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s %g", relation, limit);
    return text;
}

}  // namespace

void Targets::atMost(std::string what, std::optional<double> measured, double limit, int decimals)
{
    targets_.push_back({std::move(what), measured, limitText("<=", limit), measured && *measured <= limit, decimals});
}

void Targets::atLeast(std::string what, std::optional<double> measured, double limit, int decimals)
{
    targets_.push_back({std::move(what), measured, limitText(">=", limit), measured && *measured >= limit, decimals});
}

void Targets::print(bool judged) const
{
    std::printf("%-40s %9s %9s %7s\n", "target (medians)", "measured", "limit", "result");
    for (const Target& t : targets_) {
        // The verdict was reached on the unrounded value: 2.004 against a limit of 2, shown with
        // two decimals, prints 2.00 and still MISS.
        if (t.measured)
            std::printf("%-40s %9.*f %9s %7s\n", t.what.c_str(), t.decimals, *t.measured, t.limit.c_str(),
                        !judged ? "-" : t.met ? "PASS" : "MISS");
        else
            std::printf("%-40s %9s %9s %7s\n", t.what.c_str(), "-", t.limit.c_str(), "skipped");
    }
}

bool Targets::allMet() const
{
    // A skipped target has met == false too, so testing met alone would count it as missed.
    for (const Target& t : targets_)
        if (t.measured && !t.met) return false;
    return true;
}

}  // namespace update_bench
