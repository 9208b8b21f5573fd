#pragma once
// Shows the update pass on the window: the table's name as its walk begins,
// the progress bar, and the window's pending events. The events are handled
// once per time slice rather than once per row, so the window answers well
// within a tenth of a second while drawing costs next to nothing beside the
// rows; rows may come evenly or in bursts, the clock decides either way.
#include "update/PassObserver.h"
#include "window/WindowView.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace window {

class PassProgress : public update::PassObserver {
public:
    // The longest run of rows between two turns of the event loop; a
    // repainted bar at this rate still moves smoothly.
    static constexpr std::chrono::milliseconds kTimeSlice{30};

    // barMaximum: the bar's maximum as it stands (an empty table leaves it);
    // stop: asked after every row.
    PassProgress(WindowView& view, int& barMaximum, std::function<bool()> stop)
        : view_(view), barMaximum_(barMaximum), stop_(std::move(stop))
    {
    }

    void tableStarted(const std::string& tableName) override;
    void rowCountKnown(std::int64_t rows) override;
    void rowDone() override;
    bool stopRequested() override { return stop_ && stop_(); }

private:
    using Clock = std::chrono::steady_clock;

    void showRowsDone();
    void handleEvents();

    WindowView& view_;
    int& barMaximum_;
    std::function<bool()> stop_;
    std::int64_t rowsDone_ = 0;  // in the table being walked
    Clock::time_point nextTurn_{};
};

} // namespace window
