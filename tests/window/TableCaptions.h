#pragma once
// Watches the table label while the flow's pass runs (the pass lets the
// event loop turn as each table starts): every caption in turn, and a step
// to take when a given one appears. A pass shows the three tables as it
// reads them, then again as it writes:
//   1 MAS_DEPARTMENT  2 MAS_PLU  3 MAS_SCAN_PLU   (reading)
//   4 MAS_DEPARTMENT  5 MAS_PLU  6 MAS_SCAN_PLU   (writing)
#include "TestView.h"

#include <functional>
#include <string>

class TableCaptions {
public:
    // `step` runs once, when the `nth` caption (counted from 1) is shown.
    TableCaptions(TestView& view, int nth, std::function<void()> step) : view_(view)
    {
        view.onEvents = [this, nth, step] {
            if (view_.tableLabel.empty() || view_.tableLabel == last_) return;
            last_ = view_.tableLabel;
            if (++seen_ == nth) step();
        };
    }
    ~TableCaptions() { view_.onEvents = nullptr; }
    int seen() const { return seen_; }

private:
    TestView& view_;
    std::string last_;
    int seen_ = 0;
};
