/*
 * Writes the outcome of a run as CSV, one record for each store in the order of the stores. The
 * commit comes last, so an exception in any write leaves the file uncommitted.
 */
#include "cli/RunReport.h"

#include <cstdio>

#include "cli/PathBytes.h"

#include "journal/Csv.h"

namespace cli {
namespace {

const char* outcomeName(StoreOutcome::Kind kind)
{
    switch (kind) {
    case StoreOutcome::Applied: return "applied";
    case StoreOutcome::Skipped: return "skipped";
    case StoreOutcome::Failed: break;
    }
    return "failed";
}

}  // namespace

std::string secondsText(double seconds)
{
    char text[32];
    // One decimal place: 12.34 becomes "12.3".
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

void writeRunReport(OutputFile& file, const std::vector<StoreTarget>& stores, const std::vector<StoreOutcome>& outcomes)
{
    file.write(journal::csvRecord({"store", "database", "outcome", "changed", "seconds", "journal", "message"}));
    for (std::size_t i = 0; i < stores.size(); ++i) {
        // Paired by index, so outcomes must have an entry for every store.
        const StoreOutcome& o = outcomes[i];
        // The changed column stays empty unless the store was applied, so a failure is not read as
        // zero changes.
        file.write(journal::csvRecord({stores[i].named, stores[i].database, outcomeName(o.kind),
                                       o.kind == StoreOutcome::Applied ? std::to_string(o.changed) : std::string(),
                                       secondsText(o.seconds), shown(o.journal), o.text}));
    }
    file.commit();
}

}  // namespace cli
