/*
 * Builds the question asked before an update from the entries as typed, then adds a line per
 * warning once both rates parse; a single warning is enough to make "No" the default.
 */
#include "window/ConfirmationText.h"

#include "pricing/TextOps.h"
#include "settings/ChangeWarning.h"

namespace window {

Confirmation confirmationOf(const ChangeEntries& entries)
{
    Confirmation confirmation;
    std::string& text = confirmation.text;
    text = "Are you sure you want to proceed the update ?\n";
    text += "Database folder: " + pricing::trim(entries.folder) + "\n";
    // An XJ change without a tax code reads "No tax code, XJ series".
    text += (entries.taxCode.empty() ? std::string("No tax code") : "Tax code " + entries.taxCode) +
            (entries.xjSeries ? ", XJ series" : "") + "\n";
    text += pricing::trim(entries.oldRate) + "% -> " + pricing::trim(entries.newRate) + "%";
    const auto oldRate = settings::rateOf(entries.oldRate);
    const auto newRate = settings::rateOf(entries.newRate);
    if (oldRate && newRate)
        for (const std::string& warning : settings::changeWarnings(*oldRate, *newRate)) {
            text += "\n" + warning;
            confirmation.noIsDefault = true;
        }
    return confirmation;
}

} // namespace window
