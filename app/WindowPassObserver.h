#pragma once
// Shows the update pass on the window: the table's name as its walk begins,
// the progress bar, and the window's pending events. The events are handled
// once per time slice rather than once per row, so the window answers well
// within a tenth of a second while drawing costs next to nothing beside the
// rows; rows may come evenly or in bursts, the clock decides either way.
#include "update/PassObserver.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <string>

class Tfrm_Vorn;

class WindowPassObserver : public update::PassObserver {
public:
    // The longest run of rows between two turns of the event loop; a
    // repainted bar at this rate still moves smoothly.
    static constexpr std::chrono::milliseconds kTimeSlice{30};

    explicit WindowPassObserver(Tfrm_Vorn& window) : w_(window) {}

    void tableStarted(const std::string& tableName) override;
    void rowCountKnown(std::int64_t rows) override;
    void rowDone() override;
    bool stopRequested() override;

private:
    using Clock = std::chrono::steady_clock;

    void showRowsDone();
    void handleEvents();

    Tfrm_Vorn& w_;
    std::int64_t rowsDone_ = 0;    // in the table being walked
    std::int64_t barMaximum_ = 0;  // the bar's maximum, as set for this table
    Clock::time_point nextTurn_{};
};
