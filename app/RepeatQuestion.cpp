#include "app/RepeatQuestion.h"

namespace app {

std::string withThousands(std::int64_t count)
{
    std::string digits = std::to_string(count < 0 ? -count : count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
    return count < 0 ? "-" + digits : digits;
}

std::string repeatQuestion(const journal::JournalInfo& applied)
{
    const std::string taxCode = applied.taxCode.empty() ? "no tax code" : "tax code " + applied.taxCode;
    const std::int64_t prices = applied.changed();
    return "These prices were already changed from " + std::to_string(applied.oldRate) + "% to " +
           std::to_string(applied.newRate) + "% for " + taxCode + (applied.xjSeries ? " (XJ series)" : "") + " on " +
           journal::displayTime(applied.appliedAt()) + " (" + withThousands(prices) +
           (prices == 1 ? " price" : " prices") + "). Change them again?";
}

} // namespace app
