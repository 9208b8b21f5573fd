/*
 * Turns a finished pass's report into the text of its closing message, with a line per price
 * table. A stopped pass is not told apart here: the window flow returns before asking for this
 * text.
 */
#include "window/ResultText.h"

#include "update/CountText.h"

namespace window {
namespace {

std::string prices(std::int64_t count)
{
    return update::withThousands(count) + (count == 1 ? " price" : " prices");
}

}  // namespace

std::string resultText(const update::PassReport& report, const std::string& journalName)
{
    if (report.outcome == update::PassOutcome::AlreadyChanged)
        return "These prices already had this change, made by another update (" + prices(report.alreadyChangedTotal()) +
               "). Nothing was changed.";
    std::string text = "Update Completed";
    // One index reads both arrays, so report.tables must follow the order of priceTables.
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        text += "\n" + std::string(update::priceTables[t].name) + ": " + prices(report.tables[t].changed) + " changed";
    if (const std::int64_t done = report.alreadyChangedTotal(); done > 0)
        text += "\n" + prices(done) + " already had this change, made by another update";
    text += "\nJournal: " + journalName;
    // With no price changed there is nothing to put back, so the button is not mentioned.
    if (report.changedTotal() > 0) text += "\n\"" + std::string(kUndoCaption) + "\" puts these prices back.";
    return text;
}

} // namespace window
