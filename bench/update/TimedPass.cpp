/*
 * Runs one update pass with the benchmark's fixed rate change and turns it into a RunResult. The
 * observer counts rows and marks the start of writing, the recorder marks the commit, and
 * runTimedPass combines those marks with a stopwatch around the whole call.
 */
#include "TimedPass.h"

#include "Stopwatch.h"

#include "update/UpdatePass.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace update_bench {
namespace {

using Clock = std::chrono::steady_clock;

class NullObserver : public update::PassObserver {
public:
    // The hook runs before writingStarted is set, which keeps its time out of the hold;
    // outsideSeconds lets runTimedPass take it off the total as well.
    void phaseStarted(update::PassPhase phase) override
    {
        if (phase != update::PassPhase::Writing) return;
        if (beforeWriting) {
            const Clock::time_point start = Clock::now();
            beforeWriting();
            outsideSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        writingStarted = Clock::now();
    }
    std::function<void()> beforeWriting;
    double outsideSeconds = 0;
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override
    {
        // Counting ends once writing has begun, so rows reported from then on do not add to the
        // number read.
        if (!writingStarted) ++rows;
    }

    std::int64_t rows = 0;  // read
    std::optional<Clock::time_point> writingStarted;
};

// Notes when the commit returned.
class CommitClock : public update::PassRecorder {
public:
    void priceChanged(const update::PriceChange&) override {}
    void committed() noexcept override { commit = Clock::now(); }

    std::optional<Clock::time_point> commit;
};

}  // namespace

RunResult runTimedPass(firebird::DatabaseSession& session,
                       const std::function<void()>& beforeWriting)
{
    update::PassSettings settings;
    settings.change = pricing::RateChange::parse(kOldRate, kNewRate, kTaxCode, false);
    settings.roundValue = kRoundValue;
    NullObserver observer;
    observer.beforeWriting = beforeWriting;
    CommitClock hold;

    const Stopwatch clock;
    const update::PassReport report = update::runUpdatePass(session, settings, observer, hold);
    // With 5.0 s on the stopwatch and 1.2 s spent in the hook, the pass is charged 3.8 s.
    const double seconds = clock.seconds() - observer.outsideSeconds;

    if (report.outcome != update::PassOutcome::Completed) throw std::runtime_error("the pass did not complete");
    RunResult result;
    result.rowsWalked = observer.rows;
    result.seconds = seconds;
    // From the start of writing, when the first row may be taken (a little
    // before the first block runs), to the commit.
    if (observer.writingStarted && hold.commit)
        result.holdSeconds = std::chrono::duration<double>(*hold.commit - *observer.writingStarted).count();
    return result;
}

}  // namespace update_bench
