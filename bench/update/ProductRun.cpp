#include "Stopwatch.h"
#include "Variants.h"

#include "update/UpdatePass.h"

#include <stdexcept>

namespace update_bench {
namespace {

// No window: a fixed tax code, no progress, never stopped.
class NullObserver : public update::PassObserver {
public:
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override { ++rows; }
    std::string chosenTaxCode() override { return kTaxCode; }

    std::int64_t rows = 0;
};

}  // namespace

RunResult runProduct(const std::filesystem::path& databaseFile)
{
    update::DatabaseSession session;
    update::Query qryTemp(session);
    session.connect({kUser, "", databaseFile.string()});
    update::PassSettings settings;
    settings.oldRateText = kOldRate;
    settings.newRateText = kNewRate;
    settings.roundValue = kRoundValue;
    NullObserver observer;

    const Stopwatch clock;
    const update::PassOutcome outcome = update::runUpdatePass(session, qryTemp, settings, observer);
    const double seconds = clock.seconds();

    if (outcome != update::PassOutcome::Completed) throw std::runtime_error("the pass did not complete");
    session.disconnect();
    return {observer.rows, seconds};
}

}  // namespace update_bench
