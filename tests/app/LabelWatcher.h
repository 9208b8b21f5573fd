#pragma once
// Watches the window's table label while a pass runs (the pass lets the event
// loop turn as each table starts): every caption in turn, and a step to take
// when a given one appears. A pass shows the three tables as it reads them,
// then again as it writes:
//   1 MAS_DEPARTMENT  2 MAS_PLU  3 MAS_SCAN_PLU   (reading)
//   4 MAS_DEPARTMENT  5 MAS_PLU  6 MAS_SCAN_PLU   (writing)
#include <QLabel>
#include <QTimer>

#include <functional>

class LabelWatcher {
public:
    // `step` runs once, when the `nth` caption (counted from 1) is shown.
    LabelWatcher(QLabel* label, int nth, std::function<void()> step)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, label, nth, step] {
            const QString caption = label->text();
            if (caption.isEmpty() || caption == last_) return;
            last_ = caption;
            if (++seen_ == nth) step();
        });
        timer_.start(0);
    }
    int seen() const { return seen_; }

private:
    QTimer timer_;
    QString last_;
    int seen_ = 0;
};
