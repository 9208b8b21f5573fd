#include "window/PassProgress.h"

#include "pricing/PriceEnvironment.h"

#include <algorithm>
#include <limits>

namespace window {

void PassProgress::tableStarted(const std::string& tableName)
{
    rowsDone_ = 0;
    view_.setProgress(0);
    view_.setTableLabel(tableName);
    handleEvents();  // the name is on screen before the table's first row
}

void PassProgress::rowCountKnown(std::int64_t rows)
{
    barMaximum_ = int(std::min<std::int64_t>(rows, std::numeric_limits<int>::max()));
    view_.setProgressMaximum(barMaximum_);
}

void PassProgress::rowDone()
{
    ++rowsDone_;
    // One clock read per row is all a row costs here.
    if (Clock::now() >= nextTurn_) {
        showRowsDone();
        handleEvents();
    } else if (rowsDone_ == barMaximum_) {
        showRowsDone();  // the bar ends full even between turns
    }
}

void PassProgress::showRowsDone() { view_.setProgress(int(std::min<std::int64_t>(rowsDone_, barMaximum_))); }

void PassProgress::handleEvents()
{
    view_.handlePendingEvents();
    // A library the events loaded (a style, an input method) may have
    // changed the floating-point state the pass computes in.
    pricing::PriceEnvironment::reapply();
    // Counted from after the turn, so slow event handling never crowds out the rows.
    nextTurn_ = Clock::now() + kTimeSlice;
}

} // namespace window
