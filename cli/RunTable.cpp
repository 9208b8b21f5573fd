#include "cli/RunTable.h"

#include "cli/TextTable.h"
#include "update/CountText.h"

namespace cli {

void printRunTable(std::FILE* out, const std::vector<std::string>& stores, const std::vector<StoreOutcome>& outcomes,
                   double seconds, const RunWords& words)
{
    TextTable table({"STORE", "CHANGED", "SECONDS", "OUTCOME"}, {false, true, true, false});
    std::int64_t changed = 0;
    int done = 0, skipped = 0, failed = 0, stopped = 0, notStarted = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const StoreOutcome& o = outcomes[i];
        const bool applied = o.kind == StoreOutcome::Applied;
        table.add({stores[i], applied ? update::withThousands(o.changed) : "-", secondsText(o.seconds), o.text});
        if (applied) changed += o.changed;
        switch (o.kind) {
        case StoreOutcome::Applied: ++done; break;
        case StoreOutcome::Skipped: ++skipped; break;
        case StoreOutcome::Failed: ++failed; break;
        case StoreOutcome::Stopped: ++stopped; break;
        case StoreOutcome::NotStarted: ++notStarted; break;
        }
    }
    // Stores that Ctrl-C stopped, or whose turn never came, are counted as such, only when there are any.
    std::string counts = std::to_string(done) + " " + words.done + ", " + std::to_string(skipped) + " skipped, " +
                         std::to_string(failed) + " failed";
    if (stopped > 0) counts += ", " + std::to_string(stopped) + " stopped";
    if (notStarted > 0) counts += ", " + std::to_string(notStarted) + " not started";
    table.add({"total", update::withThousands(changed), secondsText(seconds),
               counts + "; " + update::withThousands(changed) + (changed == 1 ? " price " : " prices ") + words.changed});
    table.print(out);
    std::fflush(out);
}

}  // namespace cli
