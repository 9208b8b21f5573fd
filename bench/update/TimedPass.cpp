#include "TimedPass.h"

#include "Stopwatch.h"

#include "update/UpdatePass.h"

#include <chrono>
#include <optional>
#include <stdexcept>

namespace update_bench {
namespace {

using Clock = std::chrono::steady_clock;

class NullObserver : public update::PassObserver {
public:
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override { ++rows; }
    std::string chosenTaxCode() override { return kTaxCode; }

    std::int64_t rows = 0;
};

// Notes when the first changed price was written and when the commit returned.
class HoldClock : public update::PassRecorder {
public:
    void priceChanged(const update::PriceChange&) override
    {
        if (!firstWrite) firstWrite = Clock::now();
    }
    void committed() noexcept override { commit = Clock::now(); }

    double heldSeconds() const
    {
        if (!firstWrite || !commit) return 0;
        return std::chrono::duration<double>(*commit - *firstWrite).count();
    }

private:
    std::optional<Clock::time_point> firstWrite, commit;
};

}  // namespace

RunResult runTimedPass(firebird::DatabaseSession& session, firebird::Query& qryTemp)
{
    update::PassSettings settings;
    settings.oldRateText = kOldRate;
    settings.newRateText = kNewRate;
    settings.roundValue = kRoundValue;
    NullObserver observer;
    HoldClock hold;

    const Stopwatch clock;
    const update::PassReport report = update::runUpdatePass(session, qryTemp, settings, observer, hold);
    const double seconds = clock.seconds();

    if (report.outcome != update::PassOutcome::Completed) throw std::runtime_error("the pass did not complete");
    RunResult result;
    result.rowsWalked = observer.rows;
    result.seconds = seconds;
    result.holdSeconds = hold.heldSeconds();
    return result;
}

}  // namespace update_bench
