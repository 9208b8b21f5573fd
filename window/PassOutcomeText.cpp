/*
 * Words the end of a pass from its report: the outcome decides first, then the count of prices
 * found already changed.
 */
#include "window/PassOutcomeText.h"

#include "update/CountText.h"

namespace window {
namespace {

using update::withThousands;

std::string prices(std::int64_t count) { return withThousands(count) + (count == 1 ? " price" : " prices"); }

}  // namespace

std::string passOutcomeText(const update::PassReport& report)
{
    const std::int64_t done = report.alreadyChanged();
    // Tested before the count, so that this outcome never reads as a completed update.
    if (report.outcome == update::PassOutcome::AlreadyChanged)
        return "These prices already had this change, made by another update (" + prices(done) +
               "). Nothing was changed.";
    if (done == 0) return "Update Completed";
    return "Update Completed\n" + prices(report.changed()) + " changed; " + withThousands(done) +
           " already had this change, made by another update";
}

}  // namespace window
