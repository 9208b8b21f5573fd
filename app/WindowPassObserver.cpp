#include "app/WindowPassObserver.h"

#include "app/Update_TaxRate_SPrice.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <limits>

#include "pricing/PriceEnvironment.h"

void WindowPassObserver::tableStarted(const std::string& tableName)
{
    rowsDone_ = 0;
    barMaximum_ = w_.ProgressBar1->maximum();  // an empty table leaves it as it was
    w_.ProgressBar1->setValue(0);
    w_.lblTable->setText(QString::fromStdString(tableName));
    handleEvents();  // the name is on screen before the table's first row
}

void WindowPassObserver::rowCountKnown(std::int64_t rows)
{
    barMaximum_ = std::min<std::int64_t>(rows, std::numeric_limits<int>::max());
    w_.ProgressBar1->setMaximum(int(barMaximum_));
}

void WindowPassObserver::rowDone()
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

void WindowPassObserver::showRowsDone()
{
    // Qt repaints the bar only when its drawn position moves.
    w_.ProgressBar1->setValue(int(std::min(rowsDone_, barMaximum_)));
}

void WindowPassObserver::handleEvents()
{
    QCoreApplication::processEvents();
    // A library the events loaded (a style, an input method) may have
    // changed the floating-point state the pass computes in.
    pricing::PriceEnvironment::reapply();
    // Counted from after the turn, so slow event handling never crowds out the rows.
    nextTurn_ = Clock::now() + kTimeSlice;
}

bool WindowPassObserver::stopRequested() { return w_.stopRequested_; }
